/*
 * Relays TCP bytes between a local client and a local target port while misbehaving on demand. The
 * acceptor thread pairs an incoming client with a new connection to the target and hands both to a
 * pump thread, which copies chunks in both directions. The test's thread steers them through
 * atomics that the loops look at between polls, so a new setting takes hold without any socket
 * being touched from outside. The mutex covers the connection list and the pump threads.
 */
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testsupport {

// The pump owns both sockets and closes them; cutAll just sets `end`. A `client` of -1 marks a
// finished entry that acceptLoop may drop.
struct FaultProxy::Connection {
    int client = -1;
    int upstream = -1;
    std::atomic<int> end{0};  // 0 open, 1 cut, 2 reset
};

namespace {

// How often a pump looks at the proxy's faults and flags when no bytes come.
constexpr int kPollMs = 20;

// Lingering switched on with a time of zero makes close send an RST and discard unsent data,
// instead of the usual FIN.
void resetAndClose(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd);
}

// send may take part of the buffer, hence the loop. MSG_NOSIGNAL turns a closed peer into an error
// return; a SIGPIPE would end the test process.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t wrote = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

}  // namespace

FaultProxy::FaultProxy(unsigned short targetPort) : targetPort_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 64);
    // bind was given port 0, so the number the system picked has to be read back here, before
    // anyone asks for base().
    socklen_t length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first, so no pump can be added afterwards. The pumps are then joined
// without the mutex, because a pump takes it as its last step and would deadlock against a join
// made under the lock.
FaultProxy::~FaultProxy() {
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> pumps;
    {
        std::lock_guard lock(mutex_);
        pumps.swap(pumps_);
    }
    for (auto& pump : pumps) pump.join();
}

std::string FaultProxy::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FaultProxy::setFault(Fault fault, std::chrono::milliseconds delay) {
    // Stored before the fault, so a pump that sees the new Delay also finds its duration.
    delayMs_ = delay.count();
    fault_ = fault;
}

void FaultProxy::cutAll(bool reset) {
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) connection->end = reset ? 2 : 1;
}

void FaultProxy::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // The system has already completed the handshake by now, so refusing means resetting an
        // accepted connection.
        if (fault_ == Fault::Refuse) {
            resetAndClose(client);
            continue;
        }
        const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(targetPort_);
        if (::connect(upstream, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
            ::close(upstream);
            resetAndClose(client);  // the server is away: the game sees a refused connection
            continue;
        }
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        auto connection = std::make_shared<Connection>();
        connection->client = client;
        connection->upstream = upstream;
        std::lock_guard lock(mutex_);
        // Finished entries are pruned when a new connection arrives. Their threads stay in pumps_
        // until the destructor joins them.
        std::erase_if(connections_, [](const auto& open) { return open->client < 0; });
        connections_.push_back(connection);
        pumps_.emplace_back([this, connection] { pump(connection); });
    }
}

void FaultProxy::pump(const std::shared_ptr<Connection>& connection) {
    char buffer[16384];
    bool open = true;
    while (open && !stopping_ && connection->end == 0) {
        pollfd ends[2] = {{connection->client, POLLIN, 0}, {connection->upstream, POLLIN, 0}};
        if (::poll(ends, 2, kPollMs) <= 0) continue;
        for (int side = 0; side < 2 && open; ++side) {
            // Hang-ups and errors also go through recv, whose result of zero or less then ends
            // both sides.
            if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::recv(ends[side].fd, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                open = false;
                break;
            }
            const Fault fault = fault_;
            const bool answer = side == 1;
            // Dropped bytes have still been read, so their sender sees them accepted and the
            // connection stays open.
            if (fault == Fault::Drop || (answer && fault == Fault::DropAnswers)) continue;
            // The sleep holds up this whole pump, so chunks waiting in the other direction are
            // late too.
            if (fault == Fault::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
            open = writeAll(side == 0 ? connection->upstream : connection->client, buffer, got);
        }
    }
    if (connection->end == 2) {
        resetAndClose(connection->client);
        resetAndClose(connection->upstream);
    } else {
        ::close(connection->client);
        ::close(connection->upstream);
    }
    std::lock_guard lock(mutex_);
    connection->client = -1;
}

}  // namespace testsupport
