#pragma once
// Shows a notification on this machine's desktop with the notify-send program, when there
// is one on PATH and a display to show it on. The title and text are handed over as
// arguments of their own, never through a shell, so nothing in them is interpreted.

#include <sys/types.h>
#include <string>
#include <vector>

namespace platform {

class DesktopNotifier {
public:
    DesktopNotifier() = default;
    /// Collects the finished notify-send processes; one still running is left to the system.
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    /// notify-send's full path when a display is set and PATH holds it; empty otherwise.
    static std::string findProgram();
    /// Starts notify-send and returns without waiting for it; false when it could not be
    /// started. `quiet` asks for less attention than usual. Main thread.
    bool show(const std::string& title, const std::string& text, bool quiet);

private:
    void collectFinished();

    std::vector<pid_t> running_;
};

}  // namespace platform
