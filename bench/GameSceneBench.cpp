// The game scene's start for the biggest board, "Grid8x8": reading and decoding the 32
// cached pictures, building the scene and the board, dealing, and the first frame, in
// which the board starts. Beside it, the game's own decoder alone on the same files and the
// same pool; the independent floors are in DecodeFloorBench.cpp.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ProcessCpu.h"
#include "board/GridHandller.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Png.h"
#include "engine/headless/HeadlessBackend.h"
#include "scenes/Scenes.h"
#include "state/Globals.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A data folder whose picture cache holds the shipped tile pictures.
class CachedPictures {
public:
    CachedPictures() { testsupport::copyShippedPictures(paths_.persistentData / "Textures"); }
    const engine::Paths& paths() const { return paths_; }
    fs::path file(int n) const { return paths_.persistentData / "Textures" / testsupport::pictureName(n); }

private:
    testsupport::TempFolder root_{"scenebench"};
    engine::Paths paths_ = root_.enginePaths(testsupport::shippedStreamingAssets());
};

void BM_GameSceneStart8x8(benchmark::State& state) {
    CachedPictures cache;
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine(backend, log, {cache.paths(), 1});
    scenes::registerGameScene(engine);
    scenes::registerBoardTemplates(engine);
    Globals::reset();
    Globals::gameMode = "NoTimeLimit";
    Globals::levelNo = 10;
    Globals::gridSize = "Grid8x8";
    {
        bench::ProcessCpuCounter cpu(state);
        for (auto _ : state) {
            // Every level, replay and next level loads the scene anew, as here.
            engine.loadSceneNow("GameScene");
            engine.runFrame();
            auto* board = engine.findComponent<GridHandller>();
            if (!board || !board->hasStarted()) state.SkipWithError("the board did not start");
            benchmark::DoNotOptimize(board);
        }
    }
    Globals::reset();
}
BENCHMARK(BM_GameSceneStart8x8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndDecode32Pictures(benchmark::State& state) {
    CachedPictures cache;
    bench::ProcessCpuCounter cpu(state);
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> files;
        files.reserve(32);
        for (int n = 1; n <= 32; ++n)
            files.push_back(engine::readFile(cache.file(n), 64 << 20).value_or(std::vector<std::uint8_t>{}));
        auto decoded = engine::decodePngsInParallel(files);
        benchmark::DoNotOptimize(decoded.data());
    }
}
BENCHMARK(BM_ReadAndDecode32Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
