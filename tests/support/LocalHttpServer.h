#pragma once
// A small HTTP/1.1 server for tests and benchmarks: listens on 127.0.0.1 on a port the
// system picks, serves bytes from a map of paths and/or from a folder, keeps connections
// alive, and misbehaves on request for chosen paths (a status, a cut-off body, a slow
// answer, a body without a length, a redirect). It counts the requests per path and the
// connections it accepted.
//
//     LocalHttpServer server;
//     server.serveFolder(dir);
//     server.fail("/Images/7.png", Fault::status(500));
//     client.get(server.url("/Images/1.png"));
//
// Every socket has a timeout and the destructor stops and joins everything, delays
// included, so a test that forgets a request can never hang. Configuration methods may
// be called while it serves.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

/// How the server misbehaves for one path. Factories for the usual cases; fields can be
/// combined (a slow 500, say).
struct Fault {
    int answerStatus = 0;                             ///< answer with this status, not the content
    std::optional<std::size_t> bodyBytesBeforeClose;  ///< announce the whole body, send this much, close
    std::chrono::milliseconds answerDelay{0};         ///< wait this long before answering
    bool lengthOmitted = false;                       ///< send the body without a length, then close
    std::string redirectTo;                           ///< answer 302 with this Location
    bool held = false;                                ///< answer only once release() (or after 30 s)

    static Fault status(int code) { return Fault{.answerStatus = code}; }
    static Fault closeAfter(std::size_t bodyBytes) { return Fault{.bodyBytesBeforeClose = bodyBytes}; }
    static Fault delay(std::chrono::milliseconds wait) { return Fault{.answerDelay = wait}; }
    static Fault withoutLength() { return Fault{.lengthOmitted = true}; }
    static Fault redirect(std::string location) { return Fault{.redirectTo = std::move(location)}; }
    static Fault hold() { return Fault{.held = true}; }
};

class LocalHttpServer {
public:
    /// Listen and start serving; throws std::runtime_error when no socket can be had.
    LocalHttpServer();
    /// Stop accepting, cut open connections and pending delays, join every thread.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    /// Serve GET /a/b.png from folder/a/b.png (paths with ".." are refused).
    void serveFolder(std::filesystem::path folder);
    /// Serve these bytes at the path ("/Images/1.png"); wins over the folder.
    void serve(std::string path, std::vector<std::uint8_t> bytes);
    void serve(std::string path, std::string_view text);
    /// Misbehave for the path (query ignored) from now on, replacing an earlier fault.
    void fail(std::string path, Fault fault);
    void clearFaults();
    /// Let the answers held for the path go (see Fault::hold) and forget its fault.
    void release(std::string_view path);

    /// "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path) const;
    std::uint16_t port() const { return port_; }
    /// Requests received for the path (query ignored), faults included.
    int requestCount(std::string_view path) const;
    /// Connections accepted so far; with keep-alive it stays below the request count.
    int connectionCount() const;

private:
    struct Connection {
        int fd = -1;  // -1 once the serving thread has closed it
        std::thread thread;
        bool finished = false;
    };
    struct Answer {
        Fault fault;
        std::optional<std::vector<std::uint8_t>> body;
    };

    void acceptLoop();
    void serveConnection(Connection& connection);
    Answer answerFor(const std::string& path);
    bool sleepUnlessStopped(std::chrono::milliseconds wait);
    /// Wait while the path is held; false once the server stops.
    bool waitWhileHeld(const std::string& path);
    void reapFinished();

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};  // written once by the destructor to end the accept loop's poll
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::filesystem::path folder_;
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
    std::map<std::string, Fault, std::less<>> faults_;
    std::map<std::string, int, std::less<>> requests_;
    int connections_ = 0;
    std::list<Connection> open_;
};

}  // namespace testsupport
