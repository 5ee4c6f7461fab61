#include "app/App.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/DataFolderLock.h"
#include "app/GameWarmUp.h"
#include "app/WindowAccountChooser.h"
#include "app/console/Console.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FolderAssetReader.h"
#include "engine/MallocSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlMessageBox.h"
#include "engine/sdl/SdlOffscreenRenderer.h"
#include "engine/sdl/SdlPreferencePath.h"
#include "platform/ServiceAddresses.h"
#include "platform/ServicesScope.h"
#include "platform/Settings.h"
#include "platform/ads/HouseBannerService.h"
#include "platform/auth/LocalAuthService.h"
#include "platform/auth/NetworkedAuthService.h"
#include "platform/filestore/FileStores.h"
#include "platform/notify/LocalNotificationScheduler.h"
#include "platform/share/LocalShareSheet.h"
#include "platform/signin/LocalAccounts.h"
#include "platform/signin/LocalFacebookLogin.h"
#include "platform/signin/LocalGoogleSignIn.h"
#include "platform/signin/Reachability.h"
#include "platform/signin/ScriptedAccountChooser.h"
#if defined(__EMSCRIPTEN__)
#include "engine/web/BrowserPage.h"
#include "platform/web/BrowserNotificationScheduler.h"
#include "platform/web/BrowserShareSheet.h"
#include "platform/web/BrowserSpeech.h"
#else
#include "platform/speech/EspeakSpeech.h"
#endif
#include "platform/tree/OpenTreeDatabase.h"
#include "platform/tree/TreeDatabase.h"
#include "scenes/AllScenes.h"
#include "screens/Announcer.h"
#include "state/DailyDate.h"
#include "state/Globals.h"

namespace app {

namespace {

struct Options {
    bool headless = false;
    bool accountCard = false;
    bool render = false;
    std::string dataDir;
    std::optional<std::uint64_t> seed;
    std::string settingsFile;
    std::string script;
    std::string assetsDir;
    std::string scene;
    std::string date;
};

// The platform's per-user folder for the game (on Linux SDL gives $XDG_DATA_HOME/lumapip, the
// folder earlier versions used); the XDG rule by hand where SDL gives none.
std::filesystem::path defaultDataFolder() {
#if defined(__EMSCRIPTEN__)
    // The page keeps this folder in IndexedDB.
    return engine::web::kDataFolder;
#endif
    if (auto folder = engine::sdlPreferencePath("", "lumapip"); !folder.empty()) return folder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "lumapip";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/lumapip";
    return std::filesystem::current_path() / "lumapip-data";
}

std::filesystem::path executableFolder() {
#if defined(__EMSCRIPTEN__)
    // The module's packed file system holds StreamingAssets at its root.
    return "/";
#endif
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

engine::Paths choosePaths(const Options& options) {
    engine::Paths paths;
    paths.persistentData = options.dataDir.empty() ? defaultDataFolder() : std::filesystem::path(options.dataDir);
    paths.temporaryCache = paths.persistentData / "Cache";
    paths.streamingAssets =
        options.assetsDir.empty() ? executableFolder() / "StreamingAssets" : std::filesystem::path(options.assetsDir);
    return paths;
}

// Takes the data folder for this run before anything in it is opened; false (having told
// the player why, on the console and, for a window, in a message box) when it is another
// game's or cannot be used.
bool claimDataFolder(const Options& options, const engine::Paths& paths, DataFolderLock& lock) {
    std::string problem;
    if (lock.acquire(paths.persistentData, &problem) == DataFolderLock::Result::Locked) {
        std::error_code ec;
        if (engine::createOwnerOnlyFolders(paths.temporaryCache, ec)) return true;
        problem = "cannot use the data folder " + paths.persistentData.string() + ": cannot make " +
                  paths.temporaryCache.string() + " (" + ec.message() + ")";
    }
    std::cerr << "lumapip: " << problem << "\n";
    // A player who started the window sees it there; a script reads the console.
    if (!options.headless && options.script.empty()) engine::showErrorMessageBox("Lumapip cannot start", problem);
    return false;
}

int runConsole(Console& console, const std::string& script) {
    if (script == "-") return console.run(std::cin, std::cout);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "lumapip: cannot read the script " << script << "\n";
        return 2;
    }
    return console.run(in, std::cout);
}

// Lines of a script or of standard input, read on a thread of their own so that the
// window keeps drawing while the console waits for the next command.
class LineQueue {
public:
    LineQueue(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd), thread_([this] { readLines(); }) {}
    ~LineQueue() {
        stop_ = true;
        thread_.join();
        if (ownsFd_) ::close(fd_);
    }
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    /// The next line, waiting up to `patience` for one; nothing when none came.
    std::optional<std::string> next(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, patience, [&] { return !lines_.empty() || ended_; });
        if (lines_.empty()) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }
    /// The input has ended and every line was taken.
    bool finished() {
        std::lock_guard lock(mutex_);
        return ended_ && lines_.empty();
    }

private:
    void readLines() {
        std::string pending;
        char buffer[4096];
        while (!stop_) {
            // Wake now and then to notice that the window was closed.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::lock_guard lock(mutex_);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines_.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
            arrived_.notify_one();
        }
        std::lock_guard lock(mutex_);
        if (!pending.empty()) lines_.push_back(std::move(pending));
        ended_ = true;
        arrived_.notify_one();
    }

    int fd_;
    bool ownsFd_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts reading once the members above exist
};

// The window's main loop. Commands run between frames; a command that runs frames (frames,
// step, press) runs real, paced ones. A script file's frames are only those its commands
// run, so that it plays out the same every time; while waiting for standard input the game
// keeps running. Without a script the game runs until the window closes.
int runWindow(engine::Engine& engine, Console& console, const std::string& script) {
#if defined(__EMSCRIPTEN__)
    // In the page: frames come from the browser, and window.lumapip.console takes the
    // commands, run between two frames.
    (void)script;
    engine::web::serveConsole([&console](const std::string& line) {
        auto answer = console.execute(line);
        return answer ? answerText(*answer) : std::string("null");
    });
    auto* window = dynamic_cast<engine::SdlBackend*>(&engine.backend());
    engine::web::runEachAnimationFrame([&engine, window](bool drawInFull) {
        if (!window) {
            engine.runFrame();
            return true;
        }
        const std::uint64_t shown = window->presentedFrames();
        window->drawEveryFrame(drawInFull);
        engine.runFrame();
        window->drawEveryFrame(false);
        return window->presentedFrames() != shown;
    });
#endif
    if (script.empty()) {
        while (!engine.backend().quitRequested()) engine.runFrame();
        return 0;
    }
    const bool fromStdin = script == "-";
    const int fd = fromStdin ? STDIN_FILENO : ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "lumapip: cannot read the script " << script << "\n";
        return 2;
    }
    LineQueue input(fd, !fromStdin);
    const auto patience = std::chrono::milliseconds(fromStdin ? 0 : 1000);
    while (!console.context().quit && !engine.backend().quitRequested()) {
        if (auto line = input.next(patience)) {
            if (auto answer = console.execute(*line)) std::cout << answerText(*answer) << '\n' << std::flush;
        } else if (input.finished()) {
            break;
        } else {
            engine.runFrame();
        }
    }
    return console.failed() ? 1 : 0;
}

}  // namespace

int runMain(int argc, char** argv) {
    engine::applyMallocSettings();
    Options options;
    CLI::App cli{"Lumapip, a memory-match game"};
    cli.add_flag("--headless", options.headless, "run without a window (tests, automation)");
    cli.add_flag("--render", options.render, "headless: draw every frame in memory (screenshots draw anyway)");
    cli.add_flag("--account-card", options.accountCard, "headless: sign-ins ask on the window's account card");
    cli.add_option("--data-dir", options.dataDir, "the folder that keeps records, pictures and preferences");
    cli.add_option("--seed", options.seed, "seed the random generator, so a run can be repeated");
    cli.add_option("--settings", options.settingsFile, "a JSON settings file (see settings/lumapip.example.json)");
    cli.add_option("--script", options.script, "console commands to run, one per line; - reads standard input");
    cli.add_option("--assets", options.assetsDir,
                   "the folder of shipped assets (default: StreamingAssets beside the program)");
    cli.add_option("--scene", options.scene, "the scene to start in (default: the menu)");
    cli.add_option("--date", options.date, "deal the daily boards of this UTC date, YYYY-MM-DD (default: today)")
        ->check([](const std::string& text) {
            return DailyDate::isDate(text) ? std::string() : "must be a date written YYYY-MM-DD";
        });
    CLI11_PARSE(cli, argc, argv);
    DailyDate::fix(options.date);

    platform::Settings settings;
    if (!options.settingsFile.empty()) {
        auto loaded = platform::loadSettings(options.settingsFile);
        if (!loaded.settings) {
            std::cerr << "lumapip: " << loaded.error << "\n";
            return 2;
        }
        settings = *loaded.settings;
    }

    // The first board's one-time work, made on another core while the game starts.
    GameWarmUp warmUp;
    warmUp.start();

    const engine::Paths paths = choosePaths(options);
    DataFolderLock folderLock;
    if (!claimDataFolder(options, paths, folderLock)) return 2;
    engine::Log log;
    log.openFile(paths.persistentData / "lumapip.log");
    if (std::string error;
        !platform::resolveSignInTokenKey(settings, paths.persistentData / "signin.key", log, &error)) {
        log.warning("sign-in key: {}", error);
    }

    // Every shipped asset is read through this one reader, the fonts of the window too.
    auto assets = std::make_shared<engine::FolderAssetReader>(paths.streamingAssets, log);
    std::unique_ptr<engine::Backend> backend;
    engine::HeadlessBackend* headless = nullptr;
    if (options.headless) {
        auto memory = std::make_unique<engine::HeadlessBackend>();
        if (options.render) memory->setFrameRenderer(engine::makeOffscreenRenderer(*assets, log));
        headless = memory.get();
        backend = std::move(memory);
    } else {
        std::string error;
        backend = engine::SdlBackend::create(*assets, log, &error);
        if (!backend) {
            std::cerr << "lumapip: " << error << "\n";
            return 2;
        }
    }
    engine::Engine engine(*backend, log, {paths, options.seed, /*waitForServices=*/headless != nullptr, assets});

    // The stand-ins for the hosted and device services, all local to this machine unless a
    // serverUrl points them at one server.
    const auto addresses = platform::ServiceAddresses::from(settings);
    // With a server, its sign-in service says who the player is and lends the tree its tokens.
    std::unique_ptr<platform::LocalAuthService> localAuth;
    std::unique_ptr<platform::NetworkedAuthService> serverAuth;
    platform::NetworkedTreeAuth treeAuth;
    if (addresses.signIn.empty()) {
        localAuth = std::make_unique<platform::LocalAuthService>(settings, paths.persistentData, log);
    } else {
        serverAuth = std::make_unique<platform::NetworkedAuthService>(
            settings, addresses.signIn, addresses.identityProvider, paths.persistentData, log);
        treeAuth = serverAuth->treeAuth();
    }
    platform::AuthService& auth = localAuth ? static_cast<platform::AuthService&>(*localAuth) : *serverAuth;
    const auto authIdle = [&] { return localAuth ? localAuth->idle() : serverAuth->idle(); };
    auto tree =
        platform::openTreeDatabase(addresses.tree, paths.persistentData, engine.mainThread(), log, std::move(treeAuth));
    // The local file store stands in for the hosted bucket the menu's pictures are
    // downloaded from: it plays the server, so it serves plain files (the copies of the
    // bucket's pictures kept in the assets folder), not assets the game reads itself.
    platform::FileStores fileStores(
        {settings.storageBucket, addresses.storageHttpBase, paths.streamingAssets / "Images"}, log);
#if defined(__EMSCRIPTEN__)
    // The browser's share sheet or a download, and its notifications, once the player allows them.
    platform::BrowserShareSheet shareSheet(paths.persistentData, log);
    platform::BrowserNotificationScheduler notifications(paths.persistentData, log);
#else
    platform::LocalShareSheet shareSheet(paths.persistentData, log);
    platform::LocalNotificationScheduler notifications(paths.persistentData, log);
#endif
    platform::HouseBannerService ads(engine.mainThread(), engine.time(), log, settings.adFillDelaySeconds);
    engine.addIdleProbe([&fileStores] { return fileStores.idle(); }, engine::IdleWait::Local, "picture downloads");
    // A write counts once it is on the disk: frames wait for that, and only briefly for the
    // server. Picture downloads are still waited for: they run at the start, under a deadline
    // of their own that a script relies on.
    engine.addIdleProbe([&tree] { return tree->keptOnDevice(); }, engine::IdleWait::Local, "tree writes to the disk");
    engine.addIdleProbe([&tree] { return tree->idle(); }, engine::IdleWait::Network, "tree requests");
    // Sign-in: the accounts of this machine, answered by the console's "signin" command.
    platform::LocalAccounts accounts(paths.persistentData, log);
    // The window asks on a card over the screen; headless runs script the answers (and
    // may ask for the card, to try it without a display).
    std::unique_ptr<platform::ScriptedAccountChooser> accountChooser;
    if (!headless || options.accountCard) {
        accountChooser = std::make_unique<WindowAccountChooser>(engine);
    } else {
        accountChooser = std::make_unique<platform::ScriptedAccountChooser>();
    }
    platform::LocalGoogleSignIn googleSignIn(settings, accounts, *accountChooser, log);
    platform::LocalFacebookLogin facebookLogin(settings, accounts, *accountChooser, log);
    platform::Reachability reachability(settings);
    // The spoken game's voice: out loud in a window, to nowhere headless (no device by design).
#if defined(__EMSCRIPTEN__)
    platform::BrowserSpeech speech;
#else
    platform::EspeakSpeech speech(
        headless ? platform::EspeakSpeech::Output::Nowhere : platform::EspeakSpeech::Output::Device, log);
#endif
    Announcer::attach(engine);
    // Installed until this function returns; then no pointer to these locals is left behind.
    const platform::ServicesScope services({&settings, &ads, &fileStores, tree.get(), &shareSheet, &notifications,
                                            &auth, &googleSignIn, &facebookLogin, &reachability, &speech});
    engine.addIdleProbe([&] { return googleSignIn.idle() && facebookLogin.idle(); }, engine::IdleWait::Local,
                        "device accounts");
    engine.addIdleProbe(authIdle, engine::IdleWait::Network, "the sign-in service");
    // A reminder that falls due while the game runs is shown at once.
    engine.addFrameListener([&notifications, &engine] {
        if (engine.time().frameCount % 60 == 0) notifications.poll();
    });

    scenes::registerScenes(engine);
    const std::string start = options.scene.empty() ? scenes::startScene() : options.scene;
    if (!engine.loadSceneNow(start)) {
        std::cerr << "lumapip: no scene named " << start << "\n";
        return 2;
    }

    Console console(ConsoleContext{engine, headless});
    addEngineCommands(console);
    addGameCommands(console);
    addScreenCommands(console);

#if defined(__EMSCRIPTEN__)
    // A hidden tab runs no frames: its reminders are looked at on a timer of their own (the
    // page's life is this function's, which does not return from the page's frames).
    engine::web::repeatEvery(30, [&notifications] { notifications.poll(); });
#endif
    if (!headless) return runWindow(engine, console, options.script);

    if (!options.script.empty()) return runConsole(console, options.script);

    // No script: a short headless run that shows the game starts, as docs/console.md shows.
    engine.runFrames(120);
    std::cout << answerText(Json{{"scene", engine.sceneName()}, {"frame", engine.time().frameCount}}) << "\n";
    return 0;
}

}  // namespace app
