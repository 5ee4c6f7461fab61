#include "support/server/ServerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

ServerProcess::ServerProcess(std::string executable, std::string database, std::vector<std::string> extra)
    : executable_(std::move(executable)), database_(std::move(database)), extra_(std::move(extra)) {}

ServerProcess::~ServerProcess() { kill(); }

std::string ServerProcess::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool ServerProcess::start() {
    if (pid_ > 0) return true;
    // The port of a killed server may linger for a moment; a few tries find it free again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Its output goes to a file: a pipe closed after the first line would kill it with
        // SIGPIPE at its next log line.
        char outputName[] = "/tmp/lumapip-server-XXXXXX";
        const int outputFd = mkstemp(outputName);
        if (outputFd < 0) return false;
        close(outputFd);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputName, O_WRONLY | O_TRUNC, 0600);
        std::vector<std::string> arguments = {executable_, "--port", std::to_string(port_), "--postgres", database_};
        // Two request threads unless the caller chose its own number.
        if (std::find(extra_.begin(), extra_.end(), "--threads") == extra_.end())
            arguments.insert(arguments.end(), {"--threads", "2"});
        arguments.insert(arguments.end(), extra_.begin(), extra_.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            unlink(outputName);
            return false;
        }
        unsigned port = 0;
        bool exited = false;
        for (int wait = 0; wait < 200 && port == 0 && !exited; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::ifstream output(outputName);
            std::string line;
            while (std::getline(output, line))
                if (std::sscanf(line.c_str(), "lumapip-server listening on 127.0.0.1:%u", &port) == 1) break;
            exited = waitpid(pid, nullptr, WNOHANG) == pid;
        }
        unlink(outputName);  // the open file stays the server's until it ends
        if (port != 0 && !exited) {
            pid_ = pid;
            port_ = port;
            return true;
        }
        if (!exited) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void ServerProcess::reap() {
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    reap();
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap();
}

}  // namespace testsupport
