#include "engine/web/BrowserPage.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace engine::web {

namespace {

std::function<void()>& frameCallback() {
    static std::function<void()> frame;
    return frame;
}

std::function<std::string(const std::string&)>& consoleCallback() {
    static std::function<std::string(const std::string&)> answer;
    return answer;
}

void runFrame(void*) {
    frameCallback()();
    // The page's timeline shows when the game first drew (the benchmarks read it).
    static bool drawn = false;
    if (!drawn) {
        drawn = true;
        EM_ASM({ performance.mark('lumapip-first-frame'); });
    }
}

// A worker's request is a ticket; the page answers with the highest ticket a finished copy
// to IndexedDB covered (one that began after the request), and the worker waits for its own.
struct StorageFlushes {
    std::mutex mutex;
    std::condition_variable done;
    int issued = 0;
    int covered = 0;
};

StorageFlushes& flushes() {
    static StorageFlushes state;
    return state;
}

void startFlushOnMainThread(int ticket) {
    // The page runs one copy at a time and queues a request behind the one under way.
    MAIN_THREAD_EM_ASM({ Module.lumapipStorage.flush($0); }, ticket);
}

}  // namespace

void runEachAnimationFrame(std::function<void()> frame) {
    frameCallback() = std::move(frame);
    // fps 0: the browser's own refresh (requestAnimationFrame); true: main() unwinds no further.
    emscripten_set_main_loop_arg(runFrame, nullptr, 0, true);
    std::abort();  // not reached
}

void serveConsole(std::function<std::string(const std::string&)> answer) {
    consoleCallback() = std::move(answer);
    MAIN_THREAD_EM_ASM({ Module.lumapipConsoleReady(); });
}

void flushStorage() {
    auto& state = flushes();
    if (emscripten_is_main_runtime_thread()) {
        startFlushOnMainThread(0);
        return;
    }
    std::unique_lock lock(state.mutex);
    const int mine = ++state.issued;
    lock.unlock();
    startFlushOnMainThread(mine);
    lock.lock();
    state.done.wait(lock, [&] { return state.covered >= mine; });
}

void sayAloud(const std::string& text, const std::string& language) {
    EM_ASM({ Module.lumapipSpeech.say(UTF8ToString($0), UTF8ToString($1)); }, text.c_str(), language.c_str());
}

std::string pageFragment() {
    // A pointer is 32 bits in this module's memory.
    char* text = reinterpret_cast<char*>(MAIN_THREAD_EM_ASM_INT({ return allocateUTF8(location.hash.substring(1)); }));
    std::string fragment = text ? text : "";
    std::free(text);
    return fragment;
}

}  // namespace engine::web

// Called by the page when a copy to IndexedDB has ended that covers every ticket up to
// `ticket` (a failed copy is logged by the page and answers too, so no worker hangs).
extern "C" EMSCRIPTEN_KEEPALIVE void lumapip_storage_flushed(int ticket) {
    auto& state = engine::web::flushes();
    {
        std::lock_guard lock(state.mutex);
        if (ticket > state.covered) state.covered = ticket;
    }
    state.done.notify_all();
}

// Called by the page's window.lumapip.console; the answer is freed by the page.
extern "C" EMSCRIPTEN_KEEPALIVE char* lumapip_console(const char* line) {
    const std::string answer = engine::web::consoleCallback()(line);
    char* copy = static_cast<char*>(std::malloc(answer.size() + 1));
    std::copy(answer.c_str(), answer.c_str() + answer.size() + 1, copy);
    return copy;
}
