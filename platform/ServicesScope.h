#pragma once
// Installs a set of services for as long as the scope lives: the app's run, a test, a
// benchmark. When the scope ends the services that were there before come back, so nothing
// keeps pointing at the stand-ins of a run that has returned. Scopes nest, and end in the
// reverse order of their start, as locals and members do by themselves.

#include "platform/Services.h"

namespace platform {

class ServicesScope {
public:
    /// Installs `installed` (copied); the stand-ins it points to must outlive the scope.
    /// Main thread only.
    explicit ServicesScope(const Services& installed);
    /// Gives back the services that were there before.
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

    /// The services of the innermost live scope; all null when none is live.
    static const Services& current();

private:
    Services installed_;
    ServicesScope* outer_;
};

}  // namespace platform
