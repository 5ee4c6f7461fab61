/*
 * Opens each connection and sends its GET while the socket still blocks, then makes it
 * non-blocking and registers it with epoll under its index in streams_. A poll() waits once and
 * has each ready socket drained into its stream's buffer, where the response head is cut off,
 * finished events are handed over and an unfinished tail waits for more bytes. An ended stream
 * keeps its entry with socket -1, so indices follow the order of successful opens and stay valid.
 * There is no locking: callbacks run on the thread that calls poll().
 */
#pragma once
// Many event streams held open against one server on 127.0.0.1, read on one epoll loop:
// the benchmarks' stand-in for the phones listening. Each stream's events are split into
// (name, data) and handed to the caller with the stream's index.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

class EventStreamSockets {
public:
    using OnEvent = std::function<void(std::size_t stream, const std::string& name, const std::string& data)>;

    explicit EventStreamSockets(unsigned port) : port_(port), epoll_(::epoll_create1(0)) {}
    ~EventStreamSockets() {
        for (auto& stream : streams_)
            if (stream.socket >= 0) ::close(stream.socket);
        if (epoll_ >= 0) ::close(epoll_);
    }
    // The object owns its descriptors; a copy would close them a second time.
    EventStreamSockets(const EventStreamSockets&) = delete;
    EventStreamSockets& operator=(const EventStreamSockets&) = delete;

    /// Opens a stream on `target` (e.g. "/a/b.json"); false when the socket cannot be made.
    bool open(const std::string& target) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that ends the
        // process. A partly sent request counts as failure.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            ::close(fd);
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        epoll_event interest{};
        interest.events = EPOLLIN;
        // The index this stream gets from the push_back below. A pointer would not do, as the
        // vector may move its elements when it grows.
        interest.data.u64 = streams_.size();
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &interest);
        streams_.push_back({fd, {}, false});
        return true;
    }

    /// Reads whatever arrives for up to `timeout`, handing each whole event to `onEvent`.
    void poll(std::chrono::milliseconds timeout, const OnEvent& onEvent) {
        epoll_event ready[256];
        // At most 256 streams are served in a call; the others stay ready for the next, so 1000
        // ready streams need at least four calls. On a timeout or an error the loop below does
        // nothing.
        const int count = ::epoll_wait(epoll_, ready, 256, static_cast<int>(timeout.count()));
        for (int i = 0; i < count; ++i) read(ready[i].data.u64, onEvent);
    }

    // Ended streams are included.
    std::size_t size() const { return streams_.size(); }
    /// Streams the server closed (or that failed).
    std::size_t ended() const {
        std::size_t count = 0;
        for (const auto& stream : streams_) count += stream.socket < 0;
        return count;
    }

private:
    struct Stream {
        int socket;
        std::string buffer;
        bool headDone;
    };

    // onEvent must not open a stream: that could move streams_ while `stream` still refers into
    // it.
    void read(std::size_t index, const OnEvent& onEvent) {
        Stream& stream = streams_[index];
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(stream.socket, chunk, sizeof chunk);
            if (n > 0) {
                stream.buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            // Closing also takes the socket out of the epoll set. Events that arrived before the
            // end are still handed over below.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(stream.socket);
                stream.socket = -1;
            }
            break;
        }
        if (!stream.headDone) {
            const std::size_t headEnd = stream.buffer.find("\r\n\r\n");
            if (headEnd == std::string::npos) return;
            stream.buffer.erase(0, headEnd + 4);
            stream.headDone = true;
        }
        std::size_t start = 0;
        // A blank line ends an event. For "event: put\ndata: 1\n\n", end is 18, the lines give
        // "put" and "1", and the next search starts at 20.
        for (std::size_t end; (end = stream.buffer.find("\n\n", start)) != std::string::npos; start = end + 2) {
            std::string name, data;
            for (std::size_t line = start; line < end;) {
                std::size_t lineEnd = stream.buffer.find('\n', line);
                if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
                const std::string text = stream.buffer.substr(line, lineEnd - line);
                if (text.rfind("event: ", 0) == 0) name = text.substr(7);
                if (text.rfind("data: ", 0) == 0) data = text.substr(6);
                line = lineEnd + 1;
            }
            onEvent(index, name, data);
        }
        // Erased once, after the loop, so the positions above stay valid; what remains is the
        // start of an event still arriving.
        stream.buffer.erase(0, start);
    }

    unsigned port_;
    int epoll_;
    std::vector<Stream> streams_;
};

}  // namespace bench
