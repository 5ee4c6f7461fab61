// The game's memory over many boards: the real game, headless, started with its pictures
// cached, plays the 8 x 8 level 50 times in one process, and its resident size is read from /proc after board 5 and
// board 50, with the peak of the whole run. Reported as counters in MB; the time is only the run's.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

/// A "Vm..." line of /proc/PID/status in MB; -1 when it cannot be read.
double statusMegabytes(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;  // kB
    }
    return -1;
}

void BM_BoardMemory8x8Over50Boards(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempFolder data("boardmemory");
        {
            // A first start downloads the pictures; the measured one is a later start, as most are.
            testsupport::Conversation first(data / "data");
            first.ask("frames 5");
            first.finish();
        }
        state.ResumeTiming();
        testsupport::Conversation game(data / "data");
        game.ask("frames 5");
        double atBoard5 = 0;
        double atBoard50 = 0;
        for (int board = 1; board <= 50; ++board) {
            const auto answer = game.ask("play NoTimeLimit 10");
            if (!answer.contains("gridSize")) {
                state.SkipWithError(("a board did not start: " + answer.dump()).c_str());
                break;
            }
            game.ask("frames 30");
            if (board == 5) atBoard5 = statusMegabytes(game.pid(), "VmRSS");
            if (board == 50) atBoard50 = statusMegabytes(game.pid(), "VmRSS");
        }
        state.counters["rss_board5_MB"] = atBoard5;
        state.counters["rss_board50_MB"] = atBoard50;
        state.counters["growth_MB"] = atBoard50 - atBoard5;
        state.counters["peak_MB"] = statusMegabytes(game.pid(), "VmHWM");
        game.finish();
    }
}
BENCHMARK(BM_BoardMemory8x8Over50Boards)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
