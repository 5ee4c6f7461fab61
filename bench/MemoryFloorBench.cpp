// The floor of the game's memory: a process that shows an empty SDL window (720 x 1280, the
// software renderer, on SDL's dummy driver: the headless game has no display and no GL either;
// the offscreen driver would load the GL libraries, about 90 MB more),
// with the game's four fonts open at the sizes its screens use and the 32 tile pictures
// decoded and kept, both as pixels and as textures. It runs as a child of the benchmark
// (lumapip_bench --memory-floor-child), which reads its resident size once everything is loaded.
//
//   BM_EmptyWindowWithFontsAndPicturesMemory   rss_MB: that child's VmRSS

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include "bench/MemoryFloor.h"
#include "support/ShippedAssets.h"

extern char** environ;

namespace bench {

namespace {
double residentMegabytes(const std::string& status) {
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}
}  // namespace

int runMemoryFloorChild() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 2;
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, 720, 1280, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) return 2;
    std::vector<TTF_Font*> fonts;
    const auto fontFolder = testsupport::shippedStreamingAssets() / "Fonts";
    for (const char* name : {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        for (int size : {24, 30, 34, 40, 48, 60})
            if (TTF_Font* font = TTF_OpenFont((fontFolder / name).c_str(), size)) fonts.push_back(font);
    std::vector<unsigned char*> pixels;
    std::vector<SDL_Texture*> textures;
    for (int n = 1; n <= 32; ++n) {
        int w = 0, h = 0, channels = 0;
        const auto file = testsupport::shippedPictures() / (std::to_string(n) + ".png");
        unsigned char* decoded = stbi_load(file.c_str(), &w, &h, &channels, 4);
        if (!decoded) return 2;
        pixels.push_back(decoded);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (texture) SDL_UpdateTexture(texture, nullptr, decoded, w * 4);
        textures.push_back(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("%.3f\n", residentMegabytes("/proc/self/status"));
    std::fflush(stdout);
    return 0;  // the system frees everything
}

namespace {
void BM_EmptyWindowWithFontsAndPicturesMemory(benchmark::State& state) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return state.SkipWithError("no /proc/self/exe");
    for (auto _ : state) {
        std::FILE* child = popen((std::string(self) + " --memory-floor-child").c_str(), "r");
        if (!child) return state.SkipWithError("the floor's process did not start");
        double rss = -1;
        if (std::fscanf(child, "%lf", &rss) != 1) rss = -1;
        if (pclose(child) != 0 || rss <= 0) return state.SkipWithError("the floor's process failed");
        state.counters["rss_MB"] = rss;
    }
}
BENCHMARK(BM_EmptyWindowWithFontsAndPicturesMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

}  // namespace bench
