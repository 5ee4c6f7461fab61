#pragma once
// What the server benchmarks share: room for many sockets, a percentile of timings, and what
// they read of a running lumapip-server from outside (the port it listens on, its resident memory).

#include <sys/resource.h>
#include <sys/types.h>

#include <fstream>
#include <string>

#include "support/Percentile.h"
#include "support/server/ServerProcess.h"

namespace bench {

/// Room for 20 000 sockets on each side: as root the hard limit is raised too, else the soft
/// limit goes up to the hard one. Servers started afterwards inherit it.
inline void raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 65536) {
        rlimit wanted{65536, 65536};
        if (setrlimit(RLIMIT_NOFILE, &wanted) == 0) return;
    }
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

/// The port of the server's base address ("http://127.0.0.1:PORT").
inline unsigned portOf(const testsupport::ServerProcess& server) {
    const std::string base = server.base();
    return static_cast<unsigned>(std::stoul(base.substr(base.rfind(':') + 1)));
}

/// The process's resident memory in MB, read from /proc; 0 when it cannot be read.
inline double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

using testsupport::percentile;

}  // namespace bench
