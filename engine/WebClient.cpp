#include "engine/WebClient.h"

// Index
//   failure texts
//   client: workers, queue, shutdown
//   one transfer

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include <curl/curl.h>

#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/WebUrl.h"
#include "engine/WorkSignal.h"

namespace engine {

namespace {

long milliseconds(double seconds) { return std::max(1L, static_cast<long>(seconds * 1000.0)); }

// ---- failure texts ----

struct Received {
    std::vector<std::uint8_t> body;
    std::size_t maxBytes = 0;
    bool overLimit = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    const std::size_t bytes = size * count;
    // Stopped while receiving, so a server that lies about (or leaves out) its length
    // still cannot make us hold more than the limit.
    if (bytes > received.maxBytes - received.body.size()) {
        received.overLimit = true;
        return 0;
    }
    received.body.insert(received.body.end(), data, data + bytes);
    return bytes;
}

std::string withDetail(std::string text, const char* detail) {
    if (detail && *detail) {
        text += " (";
        text += detail;
        text += ')';
    }
    return text;
}

std::string describeFailure(CURLcode code, const char* detail, const Received& received,
                            const WebRequestOptions& options, bool connected) {
    switch (code) {
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            if (code == CURLE_FILESIZE_EXCEEDED || received.overLimit) {
                return fmt::format("body larger than the limit of {} bytes", options.maxBytes);
            }
            break;
        case CURLE_OPERATION_TIMEDOUT:
            if (!connected) {
                return withDetail(fmt::format("connect timeout after {} s", options.connectTimeoutSeconds), detail);
            }
            return withDetail(fmt::format("timed out after {} s", options.timeoutSeconds), detail);
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            return withDetail("connection closed mid-body", detail);
        case CURLE_GOT_NOTHING:
            return withDetail("connection closed before any response", detail);
        case CURLE_COULDNT_CONNECT:
            return withDetail("could not connect", detail);
        case CURLE_COULDNT_RESOLVE_HOST:
            return withDetail("unknown host", detail);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return withDetail("scheme refused", detail);
        case CURLE_TOO_MANY_REDIRECTS:
            return withDetail("too many redirects", detail);
        case CURLE_FILE_COULDNT_READ_FILE:
            return withDetail("file not found or unreadable", detail);
        case CURLE_ABORTED_BY_CALLBACK:
            return "cancelled";
        default:
            break;
    }
    return withDetail(curl_easy_strerror(code), detail);
}

template <class T>
bool set(CURL* easy, CURLoption option, T value) {
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

}  // namespace

// ---- client ----

struct WebClient::Worker {
    // Both handles live as long as the worker: the multi handle holds the open
    // connections between requests, and lets the destructor wake a transfer at once.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::thread thread;
};

WebClient::WebClient(Log& log, unsigned workers) : log_(log) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    workers = std::max(1u, workers);
    for (unsigned i = 0; i < workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->multi = curl_multi_init();
        worker->easy = curl_easy_init();
        if (worker->multi && worker->easy) {
            try {
                // The thread touches only its own worker and the queue, never workers_.
                worker->thread = std::thread([this, w = worker.get()] { run(*w); });
            } catch (const std::system_error& e) {
                log_.error("web client: worker {} not started: {}", i, e.what());
            }
        } else {
            log_.error("web client: libcurl could not make a handle; worker {} not started", i);
        }
        if (worker->thread.joinable()) {
            workers_.push_back(std::move(worker));
        } else {
            if (worker->easy) curl_easy_cleanup(worker->easy);
            if (worker->multi) curl_multi_cleanup(worker->multi);
        }
    }
}

WebClient::~WebClient() {
    std::deque<Job> cancelled;
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
        cancelled.swap(queue_);
    }
    queueChanged_.notify_all();
    for (auto& worker : workers_) curl_multi_wakeup(worker->multi);
    for (auto& job : cancelled) {
        if (job.request) job.request->finish({}, "cancelled", 0, nullptr);
        if (job.sequence) job.sequence->ended();
    }
    for (auto& worker : workers_) {
        worker->thread.join();
        curl_easy_cleanup(worker->easy);
        curl_multi_cleanup(worker->multi);
    }
}

std::shared_ptr<WebRequest> WebClient::get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, std::move(url), std::move(options));

    // Refused before any worker sees it, so nothing at all is fetched.
    std::string refusal = webUrlRefusal(*request);
    if (refusal.empty() && workers_.empty()) refusal = "web client has no worker";
    if (!refusal.empty()) {
        log_.warning("web request {}: {}", webUrlForLog(request->url()), refusal);
        request->finish({}, std::move(refusal), 0, nullptr);
        return request;
    }

    {
        std::lock_guard lock(mutex_);
        if (stop_.load()) {
            request->finish({}, "cancelled", 0, nullptr);
            return request;
        }
        queue_.push_back({request, nullptr});
        inFlight_.fetch_add(1);
    }
    queueChanged_.notify_one();
    return request;
}

void WebClient::runInSequence(std::shared_ptr<WebSequence> sequence) {
    {
        std::lock_guard lock(mutex_);
        if (!stop_.load() && !workers_.empty()) {
            queue_.push_back({nullptr, sequence});
            inFlight_.fetch_add(1);
            sequence = nullptr;
        }
    }
    if (sequence) {
        log_.warning("web client: a run of requests was refused: {}", workers_.empty() ? "no worker" : "shutting down");
        sequence->ended();
        return;
    }
    queueChanged_.notify_one();
}

std::optional<WebClient::Job> WebClient::nextJob() {
    std::unique_lock lock(mutex_);
    queueChanged_.wait(lock, [this] { return stop_.load() || !queue_.empty(); });
    if (stop_.load()) return std::nullopt;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    return job;
}

void WebClient::run(Worker& worker) {
    while (auto job = nextJob()) {
        if (job->request) perform(worker, *job->request);
        if (job->sequence) runSequence(worker, *job->sequence);
        inFlight_.fetch_sub(1);
        WorkSignal::shared().ring();
    }
}

void WebClient::runSequence(Worker& worker, WebSequence& sequence) {
    while (!stop_.load()) {
        auto next = sequence.next();
        if (!next) break;
        WebRequest request(WebRequest::Key{}, std::move(next->url), std::move(next->options));
        if (auto refusal = webUrlRefusal(request); !refusal.empty()) {
            log_.warning("web request {}: {}", webUrlForLog(request.url()), refusal);
            request.finish({}, std::move(refusal), 0, nullptr);
        } else {
            perform(worker, request, &sequence);
        }
        sequence.finished(request);
    }
    sequence.ended();
}

// ---- one transfer ----

void WebClient::perform(Worker& worker, WebRequest& request, const WebSequence* sequence) {
    const auto& options = request.options();
    CURL* easy = worker.easy;
    // Reset clears the previous request's options but keeps the handle's caches.
    curl_easy_reset(easy);

    Received received;
    received.maxBytes = options.maxBytes;
    char detail[CURL_ERROR_SIZE] = {};
    const auto schemes = webUrlSchemeList(options.allowedSchemes, true);
    // A redirect never leads to a local file, even when the request may read one: a
    // server must not be able to turn a download into a read of the player's files.
    const auto redirectSchemes = webUrlSchemeList(options.allowedSchemes, false);

    bool configured = set(easy, CURLOPT_URL, request.url().c_str()) && set(easy, CURLOPT_NOSIGNAL, 1L) &&
                      set(easy, CURLOPT_PROTOCOLS_STR, schemes.c_str()) &&
                      set(easy, CURLOPT_FOLLOWLOCATION, redirectSchemes.empty() ? 0L : 1L) &&
                      set(easy, CURLOPT_MAXREDIRS, 5L) &&
                      set(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options.connectTimeoutSeconds)) &&
                      set(easy, CURLOPT_TIMEOUT_MS, milliseconds(options.timeoutSeconds)) &&
                      set(easy, CURLOPT_WRITEFUNCTION, &receive) && set(easy, CURLOPT_WRITEDATA, &received) &&
                      set(easy, CURLOPT_ERRORBUFFER, detail) && set(easy, CURLOPT_USERAGENT, "lumapip");
    if (configured && !redirectSchemes.empty()) {
        configured = set(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes.c_str());
    }
    // A server that announces too large a body is refused before it sends any.
    if (configured && options.maxBytes > 0) {
        configured = set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    }

    auto fail = [&](std::string error, long status) {
        if (error == "cancelled") {
            log_.info("web request {}: cancelled", webUrlForLog(request.url()));
        } else {
            log_.warning("web request {}: {}", webUrlForLog(request.url()), error);
        }
        request.finish({}, std::move(error), status, nullptr);
    };
    if (!configured) {
        fail(withDetail("libcurl refused the request's settings", detail), 0);
        return;
    }

    // The easy handle runs inside this worker's multi handle so that the destructor's
    // wake-up ends a wait on a slow server at once; a plain blocking perform would only
    // look at a stop flag about once a second.
    CURLMcode multiCode = curl_multi_add_handle(worker.multi, easy);
    bool cancelled = false;
    int running = 1;
    while (multiCode == CURLM_OK && running) {
        if (stop_.load() || (sequence && sequence->cancelled())) {
            cancelled = true;
            break;
        }
        multiCode = curl_multi_perform(worker.multi, &running);
        if (multiCode == CURLM_OK && running)
            multiCode = curl_multi_poll(worker.multi, nullptr, 0, sequence ? 50 : 1000, nullptr);
    }
    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(worker.multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
    }
    curl_multi_remove_handle(worker.multi, easy);

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    // A kept-alive connection has no connect time of its own, but it reached the point
    // where the request is sent; a connect that never completed did not.
    curl_off_t pretransferTime = 0;
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransferTime);
    const bool connected = connectTime > 0 || pretransferTime > 0;

    if (cancelled) return fail("cancelled", status);
    if (multiCode != CURLM_OK) return fail(fmt::format("libcurl: {}", curl_multi_strerror(multiCode)), status);
    if (code != CURLE_OK) return fail(describeFailure(code, detail, received, options, connected), status);
    // File URLs have no status; a final 3xx is a redirect that was not followed.
    if (status != 0 && (status < 200 || status > 299)) return fail(fmt::format("HTTP {}", status), status);

    std::shared_ptr<Picture> picture;
    if (options.decodePicture) {
        if (auto decoded = decodePng(received.body)) {
            picture = Picture::create(0, 0, webUrlForLog(request.url()));
            picture->setPixels(decoded->width, decoded->height, std::move(decoded->rgba));
        } else {
            log_.warning("web request {}: the body ({} bytes) is not a PNG picture", webUrlForLog(request.url()),
                         received.body.size());
        }
    }
    request.finish(std::move(received.body), {}, status, std::move(picture));
}

}  // namespace engine
