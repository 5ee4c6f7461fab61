/*
 * Finds notify-send, starts it in a forked child and keeps the child's pid in running_ so that it
 * can be collected later without blocking. Each show() first collects the children that have ended
 * and then looks the program up again. Its true result means that the fork succeeded, not that a
 * notification appeared.
 */
#include "platform/notify/DesktopNotifier.h"

#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

DesktopNotifier::~DesktopNotifier() { collectFinished(); }

std::string DesktopNotifier::findProgram() {
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return value && *value;
    };
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view folders(path);
    while (!folders.empty()) {
        std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        // The rest is cut off before the entry is examined, so the continue below still moves on
        // to the next folder.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) continue;  // an empty entry means the current folder; not trusted here
        std::string candidate = std::string(folder) + "/notify-send";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool DesktopNotifier::show(const std::string& title, const std::string& text, bool quiet) {
    collectFinished();
    std::string program = findProgram();
    if (program.empty()) return false;

    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are allowed, since other threads may hold locks.
    std::vector<std::string> arguments = {
        "notify-send", "--app-name=Lumapip", quiet ? "--urgency=low" : "--urgency=normal", "--", title, text};
    // The pointers lead into the strings of arguments, which must stay unchanged until exec. The
    // "--" among them keeps a title such as "-5 lives" from being read as an option.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    pid_t pid = ::fork();
    // The child must leave through _exit() when exec fails: returning would run a second copy of
    // the program, and exit() would run the parent's exit handlers.
    if (pid == 0) {
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    if (pid < 0) return false;
    running_.push_back(pid);
    return true;
}

void DesktopNotifier::collectFinished() {
    // waitpid() gives 0 while the child runs, its pid once it has ended, and -1 when there is
    // nothing to wait for; the last two drop the entry. Without this call ended children would
    // stay behind as zombies.
    std::erase_if(running_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace platform
