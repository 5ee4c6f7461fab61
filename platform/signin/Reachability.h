#pragma once
// Whether the device can reach the network. Everything this build talks to is on this
// machine, so it is reachable unless the setting networkReachable says otherwise (tests and
// scripts use that to play a phone without a connection).

namespace platform {

struct Settings;

class Reachability {
public:
    /// The settings must outlive this; a change to networkReachable shows at once.
    explicit Reachability(const Settings& settings) : settings_(settings) {}
    /// Main thread.
    bool isReachable() const;

private:
    const Settings& settings_;
};

}  // namespace platform
