// The game scene's start for the biggest board, "Grid8x8": reading and decoding the 32
// cached pictures, building the scene and the board, dealing, and the first frame, in
// which the board starts. Against it, the floor: reading and decoding the same 32 files
// with the decoder alone, spread over the cores the same way.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/GridHandller.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Png.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "state/Globals.h"

namespace {

namespace fs = std::filesystem;

// A data folder whose picture cache holds the shipped tile pictures.
class CachedPictures {
public:
    CachedPictures() {
        std::string pattern = (fs::temp_directory_path() / "lumapip-scenebench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path() / "lumapip-scenebench";
        fs::create_directories(root_ / "data/Textures");
        fs::create_directories(root_ / "cache");
        for (int n = 1; n <= 32; ++n) {
            const std::string name = std::to_string(n) + ".png";
            fs::copy_file(fs::path(LUMAPIP_SOURCE_DIR) / "assets/Images" / name, root_ / "data/Textures" / name,
                          fs::copy_options::overwrite_existing);
        }
    }
    ~CachedPictures() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    engine::Paths paths() const {
        return {root_ / "data", root_ / "cache", fs::path(LUMAPIP_BINARY_DIR) / "StreamingAssets"};
    }
    fs::path file(int n) const { return root_ / "data/Textures" / (std::to_string(n) + ".png"); }

private:
    fs::path root_;
};

void BM_GameSceneStart8x8(benchmark::State& state) {
    CachedPictures cache;
    engine::Log log;
    engine::HeadlessBackend backend;
    platform::services() = {};
    engine::Engine engine(backend, log, {cache.paths(), 1});
    scenes::registerGameScene(engine);
    scenes::registerBoardTemplates(engine);
    Globals::reset();
    Globals::gameMode = "NoTimeLimit";
    Globals::levelNo = 10;
    Globals::gridSize = "Grid8x8";
    for (auto _ : state) {
        // Every level, replay and next level loads the scene anew, as here.
        engine.loadSceneNow("GameScene");
        engine.runFrame();
        auto* board = engine.findComponent<GridHandller>();
        if (!board || !board->hasStarted()) state.SkipWithError("the board did not start");
        benchmark::DoNotOptimize(board);
    }
    Globals::reset();
}
BENCHMARK(BM_GameSceneStart8x8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndDecode32Pictures(benchmark::State& state) {
    CachedPictures cache;
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> files;
        files.reserve(32);
        for (int n = 1; n <= 32; ++n)
            files.push_back(engine::readFile(cache.file(n)).value_or(std::vector<std::uint8_t>{}));
        auto decoded = engine::decodePngsInParallel(files);
        benchmark::DoNotOptimize(decoded.data());
    }
}
BENCHMARK(BM_ReadAndDecode32Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
