/*
 * Forwards to the scope chain, so the answer changes as scopes start and end.
 */
#include "platform/Services.h"

#include "platform/ServicesScope.h"

namespace platform {

const Services& services() { return ServicesScope::current(); }

}  // namespace platform
