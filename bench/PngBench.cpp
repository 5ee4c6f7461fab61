// Decoding the 32 tile pictures, as the board does before it exists: one after another,
// and spread over several cores. Two sets: 32 photo-like pictures of 290 x 290 made here
// (the hardest case, should the pictures ever be photographs) and the project's own
// assets/Images/1.png ... 32.png.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "engine/Png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Smooth shapes plus sensor-like noise: compresses about as badly as a photograph, which
// is what makes decoding inflate-bound.
Bytes photoLikePng(int seed) {
    constexpr int kSide = 290;
    std::mt19937 random(static_cast<unsigned>(seed));
    std::normal_distribution<float> noise(0.0f, 3.0f);
    Bytes rgb(kSide * kSide * 3);
    const float phase = static_cast<float>(seed) * 0.7f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float fx = static_cast<float>(x) / kSide, fy = static_cast<float>(y) / kSide;
            const float base[3] = {
                120 + 90 * std::sin(fx * 5 + phase) * std::cos(fy * 3),
                110 + 80 * std::cos(fx * 2 - fy * 4 + phase),
                100 + 70 * std::sin((fx + fy) * 6 - phase),
            };
            for (int c = 0; c < 3; ++c) {
                const float value = std::clamp(base[c] + noise(random), 0.0f, 255.0f);
                rgb[(static_cast<std::size_t>(y) * kSide + x) * 3 + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return engine::encodePng(kSide, kSide, rgb, 3);
}

const std::vector<Bytes>& photoLikePictures() {
    static const std::vector<Bytes> files = [] {
        std::vector<Bytes> made;
        for (int n = 1; n <= 32; ++n) made.push_back(photoLikePng(n));
        return made;
    }();
    return files;
}

// The pictures the project ships (flat art, far smaller); empty when they are absent.
const std::vector<Bytes>& shippedPictures() {
    static const std::vector<Bytes> files = [] {
        std::vector<Bytes> shipped;
        const std::filesystem::path folder = std::filesystem::path(LUMAPIP_SOURCE_DIR) / "assets" / "Images";
        for (int n = 1; n <= 32; ++n) {
            std::ifstream in(folder / (std::to_string(n) + ".png"), std::ios::binary);
            if (!in) return std::vector<Bytes>{};
            shipped.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return shipped;
    }();
    return files;
}

using PictureSet = const std::vector<Bytes>& (*)();

bool ready(benchmark::State& state, const std::vector<Bytes>& files) {
    if (files.size() == 32) return true;
    state.SkipWithError("assets/Images/1.png ... 32.png not found");
    return false;
}

void report(benchmark::State& state, const std::vector<Bytes>& files) {
    std::size_t bytes = 0;
    for (const auto& file : files) bytes += file.size();
    state.counters["KB_per_file"] = static_cast<double>(bytes) / static_cast<double>(files.size()) / 1024.0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void BM_Decode32PngsSerially(benchmark::State& state, PictureSet pictures) {
    const auto& files = pictures();
    if (!ready(state, files)) return;
    for (auto _ : state) {
        for (const auto& file : files) {
            auto decoded = engine::decodePng(file);
            if (!decoded) state.SkipWithError("a picture did not decode");
            benchmark::DoNotOptimize(decoded);
        }
    }
    report(state, files);
}
BENCHMARK_CAPTURE(BM_Decode32PngsSerially, photo_like, &photoLikePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode32PngsSerially, shipped, &shippedPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the pool's threads beside the caller (0 = the process's pool, one per core less one).
void BM_Decode32PngsInParallel(benchmark::State& state, PictureSet pictures) {
    const auto& files = pictures();
    if (!ready(state, files)) return;
    std::optional<engine::ThreadPool> own;
    if (state.range(0) > 0) own.emplace(static_cast<unsigned>(state.range(0)));
    engine::ThreadPool& pool = own ? *own : engine::ThreadPool::shared();
    for (auto _ : state) {
        auto decoded = engine::decodePngsInParallel(files, pool);
        benchmark::DoNotOptimize(decoded);
    }
    report(state, files);
}
BENCHMARK_CAPTURE(BM_Decode32PngsInParallel, photo_like, &photoLikePictures)
    ->Arg(1)
    ->Arg(3)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode32PngsInParallel, shipped, &shippedPictures)
    ->Arg(3)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
