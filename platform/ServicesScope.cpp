#include "platform/ServicesScope.h"

#include <cassert>

namespace platform {

namespace {

ServicesScope* innermost = nullptr;

}  // namespace

ServicesScope::ServicesScope(const Services& installed) : installed_(installed), outer_(innermost) { innermost = this; }

ServicesScope::~ServicesScope() {
    assert(innermost == this && "a services scope ended before one that started after it; end scopes in reverse order");
    // Out of order in a release build: take this scope out of the chain wherever it is, so
    // the others keep what they installed and nothing points at this one.
    for (ServicesScope** link = &innermost; *link != nullptr; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
}

const Services& ServicesScope::current() {
    static const Services none;
    return innermost ? innermost->installed_ : none;
}

}  // namespace platform
