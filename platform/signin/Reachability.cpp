/*
 * Answers from the settings object on each call, caching nothing.
 */
#include "platform/signin/Reachability.h"

#include "platform/Settings.h"

namespace platform {

bool Reachability::isReachable() const { return settings_.networkReachable; }

}  // namespace platform
