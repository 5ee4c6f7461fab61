/*
 * Answers HTTP requests on a loopback port from in-memory files or a folder, and misbehaves per
 * path as told. An accept thread gives a connection its own thread, which reads a request, copies
 * the fault and body for its path under the mutex, and then waits and sends without holding it.
 * That mutex also guards the counters and the connection list. The condition variable wakes
 * waiting threads at shutdown and when faults are lifted. Shutdown ends accepting first, then
 * unblocks and joins the connections.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

// Bounds a single blocking recv or send. A keep-alive connection idle for this long is closed too,
// because the timed-out recv returns an error.
constexpr auto kSocketTimeout = std::chrono::seconds(5);

void setTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kSocketTimeout).count();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Repeats until the whole buffer is sent, as send may take part of it. MSG_NOSIGNAL makes a client
// that has gone away a false result, not a SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool sendAll(int fd, std::string_view text) { return sendAll(fd, text.data(), text.size()); }

// An unlisted status still gets a phrase, so a fault may use any number.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Header names are case-insensitive in HTTP. The cast to unsigned char matters because tolower is
// undefined for negative values.
std::string lowercase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A file that cannot be opened gives nullopt and later a 404, while an empty file gives an empty
// vector and a 200.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Compares whole segments with "..", so "/a/../b" is refused and "/a..b" passes.
bool safeRelativePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    for (const auto& segment : std::filesystem::path(std::string(path))) {
        if (segment == "..") return false;
    }
    return true;
}

struct Request {
    std::string method;
    std::string path;  // without the query
    bool keepAlive = true;
    std::size_t bodyLength = 0;
};

// Takes the head without its closing blank line. "GET /a.png?v=2 HTTP/1.1" gives the method "GET"
// and the path "/a.png"; a first line with fewer than two spaces gives nullopt.
std::optional<Request> parseHead(std::string_view head) {
    Request request;
    auto lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    auto firstSpace = line.find(' ');
    auto secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return std::nullopt;
    request.method = std::string(line.substr(0, firstSpace));
    std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.path = std::string(target.substr(0, target.find_first_of("?#")));
    // Sets the default by protocol version; a Connection header found below overrides it.
    request.keepAlive = line.substr(secondSpace + 1) != "HTTP/1.0";

    while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
        auto start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // On the last header lineEnd is npos, so the length is larger than what remains and substr
        // stops at the end of the head.
        std::string_view header = head.substr(start, lineEnd - start);
        auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        auto name = lowercase(std::string(header.substr(0, colon)));
        auto value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (name == "connection") request.keepAlive = lowercase(std::string(value)) != "close";
        if (name == "content-length") request.bodyLength = std::strtoul(std::string(value).c_str(), nullptr, 10);
    }
    return request;
}

}  // namespace

// The thread starts last because its loop uses both the socket and the pipe. The failure paths
// close the socket themselves, since a destructor does not run for an object whose constructor
// threw.
LocalHttpServer::LocalHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("LocalHttpServer: no socket");
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("LocalHttpServer: cannot listen: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("LocalHttpServer: no pipe: ") + std::strerror(errno));
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a thread about to wait cannot test the flag, miss the
        // notification and then sleep on.
        stop_.store(true);
    }
    stopped_.notify_all();
    const char wake = 1;
    // The byte ends acceptLoop's poll at once instead of after its timeout of up to a second.
    [[maybe_unused]] auto written = ::write(wakePipe_[1], &wake, 1);
    acceptThread_.join();
    {
        // Wake connections blocked in recv; each closes its own socket.
        std::lock_guard lock(mutex_);
        // Once the acceptor has been joined the list no longer grows. The lock is still needed
        // here, because a connection closes its socket and sets `fd` to -1 under it.
        for (auto& connection : open_) {
            if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
        }
    }
    // Joined without the mutex, which a connection thread needs for its last step.
    for (auto& connection : open_) connection.thread.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void LocalHttpServer::serveFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

// The key is compared with the request path as parsed, so it starts with "/" and has no query. A
// path served here wins over the same one in the folder.
void LocalHttpServer::serve(std::string path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    files_[std::move(path)] = std::move(bytes);
}

void LocalHttpServer::serve(std::string path, std::string_view text) {
    serve(std::move(path), std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Replaces any earlier fault for the path. Requests that have already copied theirs keep the old
// settings.
void LocalHttpServer::fail(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[std::move(path)] = std::move(fault);
}

void LocalHttpServer::clearFaults() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    stopped_.notify_all();
}

// Ends the hold on waiting requests for this path. Such a request still carries out the rest of
// the fault it copied, for example a delay or an error status.
void LocalHttpServer::release(std::string_view path) {
    {
        std::lock_guard lock(mutex_);
        if (auto fault = faults_.find(path); fault != faults_.end()) faults_.erase(fault);
    }
    stopped_.notify_all();
}

std::string LocalHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Counts a request when its answer is decided, before any hold or delay, so a test can see that a
// held request has arrived.
int LocalHttpServer::requestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

// Counts connections accepted since the start, including closed ones.
int LocalHttpServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void LocalHttpServer::acceptLoop() {
    pollfd watched[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    while (!stop_.load()) {
        // A wake byte also lands here: the listener is not readable, so the loop goes round and
        // tests the stop flag.
        if (::poll(watched, 2, 1000) <= 0 || !(watched[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        setTimeouts(fd);
        // Held until the thread object is stored, so reapFinished cannot meet an entry that is
        // half set up.
        std::lock_guard lock(mutex_);
        reapFinished();
        ++connections_;
        // The new thread keeps a reference to this element, so open_ must be a container that does
        // not move its elements when others are added or erased.
        auto& connection = open_.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] { serveConnection(connection); });
    }
}

// The caller must hold mutex_. A thread sets `finished` under that same mutex as its last step, so
// the join here cannot deadlock and is short.
void LocalHttpServer::reapFinished() {
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->finished) {
            it->thread.join();
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns true when the full time has passed and false when the server is stopping. Lifting a
// fault wakes the wait, but the condition sends it back to sleep, so a delay under way runs its
// course.
bool LocalHttpServer::sleepUnlessStopped(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, wait, [this] { return stop_.load(); });
}

// Looks the fault up again at each wake, because the caller's copy would still say held. After 30
// seconds the hold lapses and the request is answered anyway; false means the server is stopping.
bool LocalHttpServer::waitWhileHeld(const std::string& path) {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, std::chrono::seconds(30), [&] {
        auto fault = faults_.find(path);
        return stop_.load() || fault == faults_.end() || !fault->second.held;
    });
    return !stop_.load();
}

// Copies the fault and the body under one lock, so later changes to the tables do not affect an
// answer being sent.
LocalHttpServer::Answer LocalHttpServer::answerFor(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++requests_[path];
    Answer answer;
    if (auto fault = faults_.find(path); fault != faults_.end()) answer.fault = fault->second;
    if (auto file = files_.find(path); file != files_.end()) {
        answer.body = file->second;
    } else if (!folder_.empty() && safeRelativePath(path)) {
        answer.body = readFile(folder_ / path.substr(1));
    }
    return answer;
}

void LocalHttpServer::serveConnection(Connection& connection) {
    const int fd = connection.fd;
    // Lives across requests, since one recv may bring the end of one request together with the
    // start of the next.
    std::string buffer;
    char chunk[16 * 1024];
    bool open = true;
    while (open && !stop_.load()) {
        // Read one request head (and any body it announces, which is ignored).
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            // Zero means the client closed; a negative value covers errors and the receive
            // timeout. Either way the connection ends without an answer.
            if (got <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (!open) break;
        auto request = parseHead(std::string_view(buffer).substr(0, headEnd));
        // The 4 removes the blank line that ended the head, leaving the body's first bytes at the
        // front.
        buffer.erase(0, headEnd + 4);
        if (!request) {
            sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        // Part of the body may have come with the head: with a length of 10 and 4 bytes buffered,
        // this reads until at least 10 are there. Bytes beyond the body stay for the next request.
        while (buffer.size() < request->bodyLength) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        if (!open) break;
        buffer.erase(0, request->bodyLength);

        // Decide the answer, then misbehave as asked.
        Answer answer = answerFor(request->path);
        const Fault& fault = answer.fault;
        // A stop during the hold or the delay closes the connection with no answer sent.
        if (fault.held && !waitWhileHeld(request->path)) break;
        if (fault.answerDelay.count() > 0 && !sleepUnlessStopped(fault.answerDelay)) break;

        int status = 200;
        std::vector<std::uint8_t> body;
        std::string extraHeaders;
        // The order sets the priority: a redirect beats a fault status, which beats the method
        // check and the content. A path with a fault status of 503 therefore answers 503 whether
        // or not a file exists for it.
        if (!fault.redirectTo.empty()) {
            status = 302;
            extraHeaders = "Location: " + fault.redirectTo + "\r\n";
        } else if (fault.answerStatus != 0) {
            status = fault.answerStatus;
            std::string text = std::string(reason(status)) + "\n";
            body.assign(text.begin(), text.end());
        } else if (request->method != "GET" && request->method != "HEAD") {
            status = 405;
        } else if (answer.body) {
            body = std::move(*answer.body);
        } else {
            status = 404;
            std::string text = "Not Found\n";
            body.assign(text.begin(), text.end());
        }

        // Without a Content-Length the client can tell the end of the body just by the close, and
        // a shortened body must be followed by a close as well.
        bool keepAlive = request->keepAlive && !fault.lengthOmitted && !fault.bodyBytesBeforeClose;
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n" + extraHeaders +
                           "Content-Type: application/octet-stream\r\n";
        // Announces the full size even when less will be sent: a body of 100 bytes cut at 40
        // promises 100, sends 40 and closes, which the client sees as a broken transfer.
        if (!fault.lengthOmitted) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";

        std::size_t bodyToSend = body.size();
        // A cut beyond the body's end changes nothing but the close; a cut of 0 sends the head
        // alone.
        if (fault.bodyBytesBeforeClose) bodyToSend = std::min(bodyToSend, *fault.bodyBytesBeforeClose);
        // HEAD gets the same headers as GET, including the length, but no body.
        if (request->method == "HEAD") bodyToSend = 0;
        if (!sendAll(fd, head) || !sendAll(fd, reinterpret_cast<const char*>(body.data()), bodyToSend)) break;
        open = keepAlive;
    }

    // Closing and clearing `fd` happen under one lock, so the destructor cannot shut down a
    // descriptor number that has since been reused. `finished` then allows the entry to be joined
    // and erased.
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    connection.fd = -1;
    connection.finished = true;
}

}  // namespace testsupport
