#pragma once
// What the game needs of the page it runs in (the web build only): frames paced by the
// browser, the automation console behind window.lumapip.console, and the data folder kept in
// the browser's IndexedDB. No Emscripten type shows here, so the platform's browser services
// and the app use it like any engine header.

#include <functional>
#include <string>
#include <vector>

namespace engine::web {

/// The data folder the page mounts over IndexedDB before main() runs.
inline constexpr const char* kDataFolder = "/data";

/// Runs `frame` on every frame the browser draws (requestAnimationFrame) and returns to the
/// browser in between, so the page never blocks. `frame(drawInFull)` draws in full when asked
/// (even if nothing changed: the page wants a fresh picture) and answers whether it showed a
/// new picture; while it does not, frames come from a 16 ms timer instead, which leaves the
/// browser's drawing pipeline at rest. When the tab is hidden a frame runs at once (a hidden
/// tab gets no animation frames). Does not return: main()'s stack, and every object on it,
/// stays as it is for the page's life.
[[noreturn]] void runEachAnimationFrame(std::function<bool(bool drawInFull)> frame);

/// Runs `task` on the main thread every `seconds`, between frames, hidden tab or not (the
/// browser may slow a hidden tab's timers to once a minute). For the page's life.
void repeatEvery(double seconds, std::function<void()> task);

/// From now on window.lumapip.console(line) answers with `answer(line)` (run on the main
/// thread between frames); before this the page's promise waits.
void serveConsole(std::function<std::string(const std::string&)> answer);

/// Copies the data folder's changes to IndexedDB. On a worker thread it returns once they are
/// there (a write acknowledged afterwards is durable); on the main thread, which cannot wait
/// for the browser, it starts the copy, and the page copies again whenever it is hidden.
void flushStorage();

/// Says the text with the browser's speech synthesis in the voice of `language` ("en"), after
/// what it is saying now; beyond three texts waiting the oldest is dropped. Main thread.
void sayAloud(const std::string& text, const std::string& language);

/// A file of the module's file system handed to the browser, with its type ("image/png").
struct PageFile {
    std::string path;
    std::string type;
};

/// Hands the files and text to the browser's share sheet (the Web Share API) where it has
/// one, else downloads each file and copies the text to the clipboard. The files are read at
/// once. Nothing comes back: the page logs what became of it. Main thread.
void shareWithBrowser(const std::vector<PageFile>& files, const std::string& title, const std::string& text);

/// Asks the player, at their next tap, to allow the page's notifications, unless they have
/// answered already. Main thread.
void askToNotify();

/// Shows a notification through the browser when the player allows them (through the
/// service worker where there is one, as a phone's browser needs); false when it cannot be
/// shown. `quiet` shows it without a sound. Main thread.
bool showNotification(const std::string& title, const std::string& text, bool quiet);

/// The address's fragment (after '#', undecoded), "" when there is none.
std::string pageFragment();

}  // namespace engine::web
