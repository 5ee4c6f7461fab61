// The web build's WebClient: the browser's fetch does the transfers, so no worker thread
// is needed; a file URL (the local file store's pictures, packed with the page) is read from
// the page's file system at once. Completions come on the main thread, where the page runs
// every fetch; the client may be called from any thread.

#include "engine/WebClient.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/WebUrl.h"
#include "engine/WorkSignal.h"
#include "engine/web/BrowserFetch.h"

namespace engine {

namespace {

// The clients alive: a fetch that ends after its client is gone only finishes its request.
std::mutex& clientsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Built on first use, so a client constructed during static initialisation still finds a live set.
// Read and changed only with clientsMutex() held.
std::set<const WebClient*>& clientsAlive() {
    static std::set<const WebClient*> clients;
    return clients;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file URL ("file:///a%20b" is "/a b"); "" when it is not one this reads.
std::string filePath(const std::string& url) {
    constexpr std::string_view prefix = "file://";
    if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return {};
    std::string path;
    for (std::size_t i = prefix.size(); i < url.size(); ++i) {
        // An escape counts only with two hex digits after it: "%20" becomes 2 * 16 + 0 = 32, a
        // space, while "%2" at the end or "%zz" is copied as it stands.
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path.empty() || path[0] != '/' ? std::string() : path;
}

}  // namespace

// One request under way in the browser, and the run it belongs to (if any).
struct WebClient::Worker : web::FetchReceiver {
    WebClient* client = nullptr;
    std::shared_ptr<WebRequest> request;
    std::shared_ptr<WebSequence> sequence;
    std::vector<std::uint8_t> body;
    long status = 0;
    bool overLimit = false;

    void opened(long answered, const std::string&) override { status = answered; }
    bool bytes(std::string_view piece) override {
        // Returning false refuses the piece. A cancelled run is noticed here, in the middle of a
        // body, and not only between its steps.
        if (sequence && sequence->cancelled()) return false;
        // A limit of 0 means none. With a limit of 10 and 8 bytes held, a piece of 2 is kept, but
        // a piece of 3 makes 11 and is refused whole.
        if (request->options().maxBytes > 0 && body.size() + piece.size() > request->options().maxBytes) {
            overLimit = true;
            return false;
        }
        body.insert(body.end(), piece.begin(), piece.end());
        return true;
    }
    void ended(const std::string& error) override;
};

WebClient::WebClient(Log& log, unsigned) : log_(log) {
    std::lock_guard lock(clientsMutex());
    clientsAlive().insert(this);
}

WebClient::~WebClient() {
    std::lock_guard lock(clientsMutex());
    clientsAlive().erase(this);
    stop_.store(true);
}

std::shared_ptr<WebRequest> WebClient::get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, std::move(url), std::move(options));
    // Counted before perform(), which may finish the request and count it down again before it
    // returns. The caller can therefore receive a request that is already finished.
    inFlight_.fetch_add(1);
    perform(*request, request, nullptr);
    return request;
}

void WebClient::runInSequence(std::shared_ptr<WebSequence> sequence) {
    // A run counts as one piece of work from here until next() ends it, however many steps it has.
    inFlight_.fetch_add(1);
    next(std::move(sequence));
}

// Steps that finish at once are handled by the loop rather than by recursion, so a long run of
// file URLs does not deepen the stack. After a fetch, Worker::ended() calls back in here for the
// following step.
void WebClient::next(std::shared_ptr<WebSequence> sequence) {
    while (!stop_.load()) {
        auto step = sequence->next();
        if (!step) break;
        auto request = std::make_shared<WebRequest>(WebRequest::Key{}, std::move(step->url), std::move(step->options));
        // A fetch goes on in the browser and comes back to next(); a file or a refusal is done now.
        if (perform(*request, request, sequence)) return;
        sequence->finished(*request);
    }
    sequence->ended();
    inFlight_.fetch_sub(1);
    WorkSignal::shared().ring();
}

// True means a fetch has started and Worker::ended() will finish the request; false means it is
// finished already.
bool WebClient::perform(WebRequest& request, const std::shared_ptr<WebRequest>& shared,
                        const std::shared_ptr<WebSequence>& sequence) {
    auto finish = [&](std::vector<std::uint8_t> body, std::string error, long status) {
        if (!error.empty()) log_.warning("web request {}: {}", webUrlForLog(request.url()), error);
        finishRequest(request, std::move(body), std::move(error), status);
        // Within a run the count belongs to the whole sequence, and next() lowers it once at the
        // end. Lowering it here too would count the run down twice.
        if (!sequence) {
            inFlight_.fetch_sub(1);
            WorkSignal::shared().ring();
        }
        return false;
    };
    if (stop_.load()) return finish({}, "cancelled", 0);
    if (auto refusal = webUrlRefusal(request); !refusal.empty()) return finish({}, std::move(refusal), 0);
    if (webUrlScheme(request.url()) == "file") {
        const std::string path = filePath(request.url());
        const std::uint64_t limit = request.options().maxBytes > 0 ? request.options().maxBytes : UINT64_MAX;
        std::string error;
        // Starts as Missing so that an empty path, for which readFile() is not called, falls
        // through to the "not found" answer below.
        ReadFailure failure = ReadFailure::Missing;
        auto bytes = path.empty() ? std::nullopt : readFile(path, limit, &error, &failure);
        if (!bytes && failure == ReadFailure::TooLarge) {
            return finish({}, fmt::format("body larger than the limit of {} bytes", request.options().maxBytes), 0);
        }
        if (!bytes) return finish({}, "file not found or unreadable", 0);
        return finish(std::move(*bytes), {}, 0);
    }
    auto worker = std::make_shared<Worker>();
    worker->client = this;
    worker->request = shared;
    worker->sequence = sequence;
    web::FetchCall call;
    call.url = request.url();
    call.timeoutSeconds = request.options().timeoutSeconds;
    web::startFetch(std::move(call), std::move(worker));
    return true;
}

void WebClient::finishRequest(WebRequest& request, std::vector<std::uint8_t> body, std::string error, long status) {
    std::shared_ptr<Picture> picture;
    // A body that does not decode is only logged: the request still finishes without an error,
    // with its body and a null picture.
    if (error.empty() && request.options().decodePicture) {
        if (auto decoded = decodePng(body)) {
            picture = Picture::create(0, 0, webUrlForLog(request.url()));
            picture->setPixels(decoded->width, decoded->height, std::move(decoded->rgba));
        } else {
            log_.warning("web request {}: the body ({} bytes) is not a PNG picture", webUrlForLog(request.url()),
                         body.size());
        }
    }
    request.finish(error.empty() ? std::move(body) : std::vector<std::uint8_t>{}, std::move(error), status,
                   std::move(picture));
}

void WebClient::Worker::ended(const std::string& transportError) {
    std::string error = transportError;
    // Replaces whatever the fetch reported after bytes() refused a piece, so the caller reads the
    // real cause.
    if (overLimit) error = fmt::format("body larger than the limit of {} bytes", request->options().maxBytes);
    if (error.empty() && (status < 200 || status > 299)) error = fmt::format("HTTP {}", status);
    std::unique_lock lock(clientsMutex());
    // Only the address is compared; nothing is read through the pointer until it is found in the
    // set.
    if (!clientsAlive().count(client)) {
        // The mutex is not recursive: a client created or destroyed in the course of finish()
        // would lock it again and hang.
        lock.unlock();
        request->finish({}, "cancelled", status, nullptr);
        if (sequence) sequence->ended();
        return;
    }
    lock.unlock();
    if (!error.empty()) client->log_.warning("web request {}: {}", webUrlForLog(request->url()), error);
    client->finishRequest(*request, std::move(body), std::move(error), status);
    if (sequence) {
        // The sequence sees this result before next() asks it for another step.
        sequence->finished(*request);
        client->next(sequence);
    } else {
        client->inFlight_.fetch_sub(1);
        WorkSignal::shared().ring();
    }
}

}  // namespace engine
