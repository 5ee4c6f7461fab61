/*
 * Runs HTTP requests through the page's JavaScript fetch object and carries its callbacks back to
 * C++ receivers. A call from any thread is moved to the main thread, given a number and
 * registered; the page then reports by that number through the three exported C functions at the
 * end, which look the receiver up. A worker that wants a plain blocking call uses a receiver that
 * stores what arrives under a lock and wakes it.
 */
#include "engine/web/BrowserFetch.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace engine::web {

// Carries one request across threads; allocated by startFetch and deleted by
// startFetchOnMainThread.
struct PendingFetch {
    FetchCall call;
    std::shared_ptr<FetchReceiver> receiver;
};

namespace {

// The fetches under way, by the page's id; touched on the main thread only.
std::map<int, std::shared_ptr<FetchReceiver>>& underWay() {
    static std::map<int, std::shared_ptr<FetchReceiver>> receivers;
    return receivers;
}

std::string joinedHeaders(const std::vector<std::string>& headers) {
    std::string text;
    for (const auto& header : headers) text += header + "\n";
    return text;
}

std::shared_ptr<FetchReceiver> receiverOf(int id) {
    auto found = underWay().find(id);
    return found == underWay().end() ? nullptr : found->second;
}

// A worker's fetch: what the page told, behind a lock the worker waits on.
struct WaitingReceiver : FetchReceiver {
    std::mutex mutex;
    std::condition_variable changed;
    FetchAnswer answer;
    bool open = false;
    bool finished = false;
    bool stop = false;
    std::vector<std::string> pieces;
    bool streaming = false;

    void opened(long status, const std::string& etag) override {
        std::lock_guard lock(mutex);
        answer.status = status;
        answer.etag = etag;
        open = true;
        changed.notify_all();
    }
    bool bytes(std::string_view piece) override {
        std::lock_guard lock(mutex);
        if (stop) return false;
        // Only a 200 body is streamed; any other status collects its body in the answer, so an
        // error page never reaches onBytes. The piece is copied either way, because the worker
        // reads it after this call has returned.
        if (streaming && answer.status == 200) {
            pieces.emplace_back(piece);
        } else {
            answer.body.append(piece);
        }
        changed.notify_all();
        return true;
    }
    void ended(const std::string& error) override {
        std::lock_guard lock(mutex);
        answer.error = error;
        finished = true;
        changed.notify_all();
    }
};

}  // namespace

void startFetchOnMainThread(PendingFetch* pending) {
    static int lastId = 0;
    const int id = ++lastId;
    // The number and the map entry are set before the page starts, so its callbacks can find the
    // receiver. Numbers begin at 1, which leaves 0 to mean not started.
    pending->receiver->id_.store(id);
    underWay()[id] = std::move(pending->receiver);
    const auto& call = pending->call;
    const std::string headers = joinedHeaders(call.headers);
    // The strings and the body are copied out of the heap here (slice copies), so the request can
    // be deleted right after. The timeout goes over in milliseconds: 30 becomes 30000, and 0 stays
    // 0.
    EM_ASM(
        {
            Module.lumapipFetch.start($0, UTF8ToString($1), UTF8ToString($2), UTF8ToString($3),
                                      $4 ? HEAPU8.slice($5, $5 + $6) : null, $7);
        },
        id, call.method.c_str(), call.url.c_str(), headers.c_str(), call.body.has_value(),
        call.body ? call.body->data() : nullptr, call.body ? call.body->size() : 0,
        static_cast<int>(call.timeoutSeconds * 1000));
    delete pending;
}

void startFetch(FetchCall call, std::shared_ptr<FetchReceiver> receiver) {
    auto* pending = new PendingFetch{std::move(call), std::move(receiver)};
    if (emscripten_is_main_runtime_thread()) {
        startFetchOnMainThread(pending);
    } else {
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, &startFetchOnMainThread, pending);
    }
}

void cancelFetch(FetchReceiver& receiver) {
    // Does not wait for the main thread; the receiver still hears the end through ended.
    if (const int id = receiver.id_.load()) MAIN_THREAD_ASYNC_EM_ASM({ Module.lumapipFetch.abort($0); }, id);
}

FetchAnswer fetchAndWait(FetchCall call, const std::function<void(std::string_view)>& onBytes,
                         const std::function<bool()>& keepGoing, const std::function<void()>& onOpen) {
    auto receiver = std::make_shared<WaitingReceiver>();
    receiver->streaming = static_cast<bool>(onBytes);
    startFetch(std::move(call), receiver);
    bool toldOpen = false;
    std::unique_lock lock(receiver->mutex);
    while (!receiver->finished) {
        // The one second limit lets keepGoing be asked even when nothing arrives.
        receiver->changed.wait_for(lock, std::chrono::seconds(1));
        if (receiver->open && !toldOpen && receiver->answer.status == 200 && onOpen) {
            toldOpen = true;
            lock.unlock();
            onOpen();
            lock.lock();
        }
        std::vector<std::string> pieces;
        // Taken under the lock but delivered without it, so a slow onBytes does not hold up the
        // main thread in bytes.
        pieces.swap(receiver->pieces);
        if (!pieces.empty()) {
            lock.unlock();
            for (const auto& piece : pieces) onBytes(piece);
            lock.lock();
        }
        if (keepGoing && !receiver->stop && !keepGoing()) {
            receiver->stop = true;
            cancelFetch(*receiver);
        }
    }
    // The pieces that came with the end.
    for (const auto& piece : receiver->pieces) onBytes(piece);
    return std::move(receiver->answer);
}

}  // namespace engine::web

// The page's side of a fetch (web/lumapip-pre.js), on the main thread.
extern "C" {

EMSCRIPTEN_KEEPALIVE void lumapip_fetch_opened(int id, int status, const char* etag) {
    if (auto receiver = engine::web::receiverOf(id)) receiver->opened(status, etag);
}

EMSCRIPTEN_KEEPALIVE int lumapip_fetch_bytes(int id, const char* data, int size) {
    auto receiver = engine::web::receiverOf(id);
    // An unknown number also answers 0, which stops the transfer.
    return receiver && receiver->bytes(std::string_view(data, static_cast<std::size_t>(size))) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void lumapip_fetch_ended(int id, const char* error) {
    auto receiver = engine::web::receiverOf(id);
    // Removed before ended runs; the local pointer keeps the receiver alive through that call.
    engine::web::underWay().erase(id);
    if (receiver) receiver->ended(error);
}
}
