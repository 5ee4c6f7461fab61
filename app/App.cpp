#include "app/App.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "app/console/Console.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/ads/HouseBannerService.h"
#include "platform/filestore/FileStores.h"
#include "platform/notify/LocalNotificationScheduler.h"
#include "platform/share/LocalShareSheet.h"
#include "platform/tree/OpenTreeDatabase.h"
#include "platform/tree/TreeDatabase.h"
#include "scenes/AllScenes.h"
#include "state/Globals.h"

namespace app {

namespace {

struct Options {
    bool headless = false;
    std::string dataDir;
    std::optional<std::uint64_t> seed;
    std::string settingsFile;
    std::string script;
    std::string assetsDir;
    std::string scene;
};

std::filesystem::path defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "lumapip";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/lumapip";
    return std::filesystem::current_path() / "lumapip-data";
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

engine::Paths choosePaths(const Options& options) {
    engine::Paths paths;
    paths.persistentData = options.dataDir.empty() ? defaultDataFolder() : std::filesystem::path(options.dataDir);
    paths.temporaryCache = paths.persistentData / "Cache";
    paths.streamingAssets = options.assetsDir.empty() ? executableFolder() / "StreamingAssets" : std::filesystem::path(options.assetsDir);
    std::error_code ec;
    std::filesystem::create_directories(paths.persistentData, ec);
    std::filesystem::create_directories(paths.temporaryCache, ec);
    return paths;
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

}  // namespace

int runMain(int argc, char** argv) {
    Options options;
    CLI::App cli{"Lumapip, a memory-match game"};
    cli.add_flag("--headless", options.headless, "run without a window (tests, automation)");
    cli.add_option("--data-dir", options.dataDir, "the folder that keeps records, pictures and preferences");
    cli.add_option("--seed", options.seed, "seed the random generator, so a run can be repeated");
    cli.add_option("--settings", options.settingsFile, "a JSON settings file (see settings/lumapip.example.json)");
    cli.add_option("--script", options.script, "console commands to run, one per line; - reads standard input");
    cli.add_option("--assets", options.assetsDir, "the folder of shipped assets (default: StreamingAssets beside the program)");
    cli.add_option("--scene", options.scene, "the scene to start in (default: the menu)");
    CLI11_PARSE(cli, argc, argv);

    platform::Settings settings;
    if (!options.settingsFile.empty()) {
        auto loaded = platform::loadSettings(options.settingsFile);
        if (!loaded.settings) {
            std::cerr << "lumapip: " << loaded.error << "\n";
            return 2;
        }
        settings = *loaded.settings;
    }

    const engine::Paths paths = choosePaths(options);
    engine::Log log;
    log.openFile(paths.persistentData / "lumapip.log");
    if (std::string error; !platform::resolveSignInTokenKey(settings, paths.persistentData / "signin.key", &error)) {
        log.warning("sign-in key: {}", error);
    }

    if (!options.headless) {
        std::cerr << "lumapip: the window is not available in this build yet; run with --headless\n";
        return 2;
    }
    engine::HeadlessBackend backend;
    engine::Engine engine(backend, log, {paths, options.seed});

    // The stand-ins for the hosted and device services, all local to this machine.
    auto tree = platform::openTreeDatabase(settings.treeDatabaseUrl, paths.persistentData, engine.mainThread(), log);
    platform::FileStores fileStores({settings.storageBucket, settings.storageHttpBase, paths.streamingAssets / "Images"}, log);
    platform::LocalShareSheet shareSheet(paths.persistentData, log);
    platform::LocalNotificationScheduler notifications(paths.persistentData, log);
    platform::HouseBannerService ads(engine.mainThread(), log, settings.adFillDelaySeconds);
    platform::Services& services = platform::services();
    services = {&settings, &ads, &fileStores, tree.get(), &shareSheet, &notifications};
    // A reminder that falls due while the game runs is shown at once.
    engine.addFrameListener([&notifications, &engine] {
        if (engine.time().frameCount % 60 == 0) notifications.poll();
    });

    scenes::registerScenes(engine);
    const std::string start = options.scene.empty() ? scenes::startScene(engine) : options.scene;
    if (!engine.loadSceneNow(start)) {
        std::cerr << "lumapip: no scene named " << start << "\n";
        return 2;
    }

    Console console(ConsoleContext{engine, &backend});
    addEngineCommands(console);
    addGameCommands(console);

    if (!options.script.empty()) return runConsole(console, options.script);

    // No script: a short headless run that shows the game starts, for the README's demo.
    engine.runFrames(120);
    std::cout << Json{{"scene", engine.sceneName()}, {"frame", engine.time().frameCount}}.dump() << "\n";
    return 0;
}

}  // namespace app
