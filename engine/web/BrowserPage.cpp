#include "engine/web/BrowserPage.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace engine::web {

namespace {

std::function<bool(bool)>& frameCallback() {
    static std::function<bool(bool)> frame;
    return frame;
}

std::function<std::string(const std::string&)>& consoleCallback() {
    static std::function<std::string(const std::string&)> answer;
    return answer;
}

// A still screen runs its frames on a 16 ms timer: asking for the browser's animation frames
// would keep its drawing pipeline, and the GPU process, busy for a picture that does not
// change. A frame that shows a new picture goes back to them, so motion keeps in step with
// the display.
void paceFrames(bool showedNewPicture) {
    static int timing = EM_TIMING_RAF;
    const int wanted = showedNewPicture ? EM_TIMING_RAF : EM_TIMING_SETTIMEOUT;
    if (wanted == timing) return;
    timing = wanted;
    emscripten_set_main_loop_timing(wanted, wanted == EM_TIMING_RAF ? 1 : 16);
}

void runFrame(void*) {
    // The page reads the colours around the game from a drawn picture, and may ask for one.
    static bool drawInFull = false;
    const bool showedNewPicture = frameCallback()(drawInFull);
    drawInFull = EM_ASM_INT({ return Module.lumapipEdges.follow($0, $1) ? 1 : 0; }, showedNewPicture, drawInFull) != 0;
    paceFrames(showedNewPicture);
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

void runEachAnimationFrame(std::function<bool(bool)> frame) {
    frameCallback() = std::move(frame);
    // A hidden tab gets no animation frames: the frame that takes the news (the window hidden,
    // which SDL's own listener, added before this one, has queued) runs at once.
    EM_ASM({
        document.addEventListener(
            'visibilitychange', function() {
                if (document.hidden) Module._lumapip_page_hidden();
            });
    });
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

void repeatEvery(double seconds, std::function<void()> task) {
    auto* kept = new std::function<void()>(std::move(task));  // for the page's life
    emscripten_set_interval([](void* held) { (*static_cast<std::function<void()>*>(held))(); }, seconds * 1000, kept);
}

void sayAloud(const std::string& text, const std::string& language) {
    EM_ASM({ Module.lumapipSpeech.say(UTF8ToString($0), UTF8ToString($1)); }, text.c_str(), language.c_str());
}

void shareWithBrowser(const std::vector<PageFile>& files, const std::string& title, const std::string& text) {
    EM_ASM({ Module.lumapipShareFiles = []; });
    for (const auto& file : files) {
        EM_ASM({ Module.lumapipShareFiles.push({path : UTF8ToString($0), type : UTF8ToString($1)}); },
               file.path.c_str(), file.type.c_str());
    }
    EM_ASM({ Module.lumapipShare.share(Module.lumapipShareFiles, UTF8ToString($0), UTF8ToString($1)); }, title.c_str(),
           text.c_str());
}

void askToNotify() {
    EM_ASM({ Module.lumapipNotify.ask(); });
}

bool showNotification(const std::string& title, const std::string& text, bool quiet) {
    return EM_ASM_INT({ return Module.lumapipNotify.show(UTF8ToString($0), UTF8ToString($1), $2) ? 1 : 0; },
                      title.c_str(), text.c_str(), quiet ? 1 : 0) != 0;
}

std::string pageFragment() {
    // A pointer is 32 bits in this module's memory.
    char* text = reinterpret_cast<char*>(MAIN_THREAD_EM_ASM_INT({ return allocateUTF8(location.hash.substring(1)); }));
    std::string fragment = text ? text : "";
    std::free(text);
    return fragment;
}

}  // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE void lumapip_page_hidden() {
    engine::web::paceFrames(engine::web::frameCallback()(false));
}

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
