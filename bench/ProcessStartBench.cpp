// The game as a process, with the picture cache present: a headless start to its first
// menu frame (and exit) against `lumapip --help`, which starts and ends the same
// executable and does nothing else; and the first game scene of a process (`play
// NoTimeLimit 10`) against the same command again later in that process.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Preferences.h"
#include "support/GameProcess.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A data folder after a complete first start: every picture cached and marked so.
class InstalledGame {
public:
    InstalledGame() {
        testsupport::copyShippedPictures(folder_.path() / "Textures");
        engine::Log log;
        engine::Preferences(folder_.path() / "prefs.json", log).setString("DownloadStatus", "Complete");
        std::ofstream(folder_.path() / "first-frame.txt") << "frames 1\n";
    }
    fs::path dataDir() const { return folder_.path(); }
    fs::path firstFrameScript() const { return folder_.path() / "first-frame.txt"; }

private:
    testsupport::TempFolder folder_{"startbench"};
};

// Runs the game with these arguments, its output dropped; the exit status.
int runGame(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{testsupport::gameExecutable().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HeadlessStartToFirstMenuFrame(benchmark::State& state) {
    InstalledGame game;
    const std::vector<std::string> arguments{"--headless", "--data-dir", game.dataDir().string(), "--script",
                                             game.firstFrameScript().string()};
    for (auto _ : state)
        if (runGame(arguments) != 0) state.SkipWithError("the game did not start and end cleanly");
    state.SetLabel("cache present, one menu frame, then exit");
}
BENCHMARK(BM_HeadlessStartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HelpOnly(benchmark::State& state) {
    for (auto _ : state)
        if (runGame({"--help"}) != 0) state.SkipWithError("--help failed");
    state.SetLabel("the same executable started and ended");
}
BENCHMARK(BM_HelpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times one console command in a running game, in seconds.
double timeCommand(testsupport::Conversation& game, const std::string& command, benchmark::State& state) {
    const auto start = Clock::now();
    auto answer = game.ask(command);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (answer.contains("error")) state.SkipWithError(("the game answered " + answer.dump()).c_str());
    return seconds;
}

// later: false times the first `play` of a fresh process, true the one after it.
void gameSceneStart(benchmark::State& state, bool later) {
    InstalledGame installed;
    for (auto _ : state) {
        testsupport::Conversation game(installed.dataDir());
        timeCommand(game, "frames 1", state);  // the process is up and the menu drawn
        double seconds = timeCommand(game, "play NoTimeLimit 10", state);
        if (later) seconds = timeCommand(game, "play NoTimeLimit 10", state);
        state.SetIterationTime(seconds);
        game.finish();
    }
}

void BM_FirstGameSceneOfAProcess(benchmark::State& state) { gameSceneStart(state, false); }
void BM_GameSceneLaterInTheProcess(benchmark::State& state) { gameSceneStart(state, true); }
BENCHMARK(BM_FirstGameSceneOfAProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_GameSceneLaterInTheProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
