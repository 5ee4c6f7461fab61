#pragma once
// A lumapip-server of a test's own, run as a child process on an ephemeral 127.0.0.1 port
// over a database the caller gives: started, stopped by SIGTERM or killed by SIGKILL by its
// pid, and started again on the same port, so that clients reconnect to "the same server".
// Nothing is left running when the object ends.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class ServerProcess {
public:
    /// `executable` is the lumapip-server program; `extra` are more of its options (it runs two
    /// request threads unless they name `--threads`).
    ServerProcess(std::string executable, std::string database, std::vector<std::string> extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// Starts it (on the port it had before, if it ran already); false when it did not come up.
    bool start();
    /// SIGTERM, and waits for it to end.
    void stop();
    /// SIGKILL, as a crash of its machine would.
    void kill();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// "http://127.0.0.1:PORT"; the port is fixed by the first start.
    std::string base() const;

private:
    void reap();

    std::string executable_;
    std::string database_;
    std::vector<std::string> extra_;
    unsigned port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace testsupport
