// Drawing the biggest board: a full 720 x 1280 screen with the 8 x 8 board of 64 tiles
// (rounded backgrounds, the shipped pictures, each twice), a header with texts and the
// time bar. Measured on SDL's software renderer, the one that draws without a display
// (screenshots in tests and automation; the window uses the GPU where it has one), and,
// for comparison, the same scene's frame without drawing, which is all the engine itself
// costs per frame. The floor: raw SDL drawing the same quads on the same renderer (the
// background, the header, the texts, the bar, 64 rounded tile backs and 64 pictures at the
// size they are drawn), with every texture made beforehand.

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/SdlOffscreenRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"
#include "support/ShippedAssets.h"

namespace {

using engine::Color;
using engine::GameObject;

// The 32 shipped tile pictures; plain squares where a file is missing, so the benchmark
// still runs (and says so in its label).
std::vector<std::shared_ptr<engine::Picture>> tilePictures(bool* shipped) {
    std::vector<std::shared_ptr<engine::Picture>> pictures;
    *shipped = true;
    for (int n = 1; n <= 32; ++n) {
        auto picture = engine::Picture::create(290, 290, std::to_string(n) + ".png");
        const auto file = std::filesystem::path(LUMAPIP_SOURCE_DIR) / "assets/Images" / (std::to_string(n) + ".png");
        auto bytes = engine::readFile(file, 64 << 20);
        if (!bytes || !picture->loadPng(*bytes)) {
            *shipped = false;
            auto px = picture->rgba();
            for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : n * 7);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The clock's text changes once a second, as the game's does.
class Clock : public engine::Component {
public:
    engine::Handle<engine::Text> text;
    engine::Handle<engine::Image> bar;

protected:
    void update() override {
        const int seconds = 120 - static_cast<int>(engine().time().time) % 120;
        text->text = fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
        bar->fillAmount = static_cast<float>(seconds) / 120.0f;
    }
};

struct BoardScene {
    explicit BoardScene(bool draw) {
        if (draw) backend.setFrameRenderer(engine::makeOffscreenRenderer(testsupport::shippedAssets(), log));
        pictures = tilePictures(&shipped);
        GameObject& canvas = engine.createObject("Canvas");
        canvas.rect = {0, 0, engine::kScreenWidth, engine::kScreenHeight};
        canvas.addComponent<engine::Image>().color = Color::rgb(236, 244, 255);

        GameObject& header = engine.createObject("Header", &canvas);
        header.rect = {0, 0, 720, 200};
        header.addComponent<engine::Image>().color = Color::rgb(90, 110, 200);
        const auto label = [&](const std::string& name, engine::Rect rect, const std::string& text) -> engine::Text& {
            GameObject& object = engine.createObject(name, &header);
            object.rect = rect;
            auto& t = object.addComponent<engine::Text>();
            t.text = text;
            t.color = {1, 1, 1, 1};
            return t;
        };
        label("Level", {20, 20, 300, 60}, "Level 10");
        label("Score", {400, 20, 300, 60}, "Score 0");
        auto& clockText = label("Timer", {20, 100, 200, 60}, "02:00");
        GameObject& barObject = engine.createObject("TimeBar", &header);
        barObject.rect = {240, 120, 440, 24};
        auto& bar = barObject.addComponent<engine::Image>();
        bar.color = Color::rgb(90, 200, 140);
        bar.cornerRadius = 12;
        auto& clock = header.addComponent<Clock>();
        clock.text = &clockText;
        clock.bar = &bar;

        GameObject& grid = engine.createObject("Grid8x8", &canvas);
        grid.rect = {0, 240, 720, 720};
        auto& layout = grid.addComponent<engine::GridLayout>();
        layout.columns = 8;
        layout.cellSize = {82, 82};
        layout.spacing = {6, 6};
        for (int i = 0; i < 64; ++i) {
            GameObject& tile = engine.createObject("Tile" + std::to_string(i), &grid);
            auto& background = tile.addComponent<engine::Image>();
            background.color = Color::rgb(255, 255, 255);
            background.cornerRadius = 10;
            tile.addComponent<engine::Button>();
            GameObject& face = engine.createObject("Picture", &tile);
            face.rect = {4, 4, 74, 74};
            face.addComponent<engine::PictureDisplay>().picture = pictures[static_cast<std::size_t>(i / 2)];
        }
        engine.runFrames(2);  // lay out, upload the textures
    }

    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine{backend, log, engine::EngineOptions{{}, 1}};
    std::vector<std::shared_ptr<engine::Picture>> pictures;
    bool shipped = false;
};

void BM_BoardFrameDrawnInSoftware(benchmark::State& state) {
    BoardScene scene(true);
    if (!scene.backend.frameRenderer()) {
        state.SkipWithError("the offscreen renderer did not start");
        return;
    }
    for (auto _ : state) scene.engine.runFrame();
    state.SetLabel(scene.shipped ? "720x1280, 64 tiles" : "720x1280, 64 tiles (stand-in pictures)");
}
BENCHMARK(BM_BoardFrameDrawnInSoftware)->Unit(benchmark::kMillisecond);

// A texture of the picture shrunk to side x side by keeping every n-th pixel.
SDL_Texture* shrunkTexture(SDL_Renderer* renderer, const engine::Picture& picture, int side) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side * side * 4));
    const auto source = picture.rgba();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < 4; ++k)
                rgba[static_cast<std::size_t>((y * side + x) * 4 + k)] = source[static_cast<std::size_t>(
                    ((y * picture.height() / side) * picture.width() + x * picture.width() / side) * 4 + k)];
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, side, side);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// A white rounded rectangle whose alpha is its coverage, as the game's shape cache makes.
SDL_Texture* roundedTexture(SDL_Renderer* renderer, int width, int height, float radius) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cx = std::clamp(px, radius, static_cast<float>(width) - radius);
            const float cy = std::clamp(py, radius, static_cast<float>(height) - radius);
            const float coverage = std::clamp(radius - std::hypot(px - cx, py - cy) + 0.5f, 0.0f, 1.0f);
            rgba[static_cast<std::size_t>((y * width + x) * 4 + 3)] = static_cast<std::uint8_t>(coverage * 255);
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void BM_RawSdlBoardQuads(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer || TTF_Init() != 0) {
        state.SkipWithError("no software renderer or no SDL_ttf");
        return;
    }
    bool shipped = false;
    const auto pictures = tilePictures(&shipped);
    std::vector<SDL_Texture*> faces;
    for (const auto& picture : pictures) faces.push_back(shrunkTexture(renderer, *picture, 74));
    SDL_Texture* tileBack = roundedTexture(renderer, 82, 82, 10);
    SDL_Texture* bar = roundedTexture(renderer, 440, 24, 12);
    SDL_SetTextureColorMod(bar, 90, 200, 140);
    const auto font = testsupport::shippedStreamingAssets() / "Fonts" / "Comfortaa-Bold.ttf";
    TTF_Font* ttf = TTF_OpenFont(font.string().c_str(), 36);
    struct Label {
        SDL_Texture* texture;
        SDL_FRect where;
    };
    std::vector<Label> labels;
    for (auto [text, x, y] :
         {std::tuple{"Level 10", 20.0f, 20.0f}, {"Score 0", 400.0f, 20.0f}, {"02:00", 20.0f, 100.0f}}) {
        SDL_Surface* drawn = ttf ? TTF_RenderUTF8_Blended(ttf, text, SDL_Color{255, 255, 255, 255}) : nullptr;
        if (!drawn) continue;
        labels.push_back({SDL_CreateTextureFromSurface(renderer, drawn),
                          {x, y, static_cast<float>(drawn->w), static_cast<float>(drawn->h)}});
        SDL_FreeSurface(drawn);
    }
    const auto fill = [&](SDL_FRect rect, Uint8 r, Uint8 g, Uint8 b) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, r, g, b, 255);
        SDL_RenderFillRectF(renderer, &rect);
    };
    int frame = 0;
    for (auto _ : state) {
        fill({0, 0, 720, 1280}, 236, 244, 255);
        fill({0, 0, 720, 200}, 90, 110, 200);
        for (const auto& label : labels) SDL_RenderCopyF(renderer, label.texture, nullptr, &label.where);
        // The bar shrinks as the clock runs, as the game's does.
        const float share = static_cast<float>(120 - frame / 60 % 120) / 120.0f;
        const SDL_Rect barPart{0, 0, std::max(1, static_cast<int>(440 * share)), 24};
        const SDL_FRect barWhere{240, 120, 440 * share, 24};
        SDL_RenderCopyF(renderer, bar, &barPart, &barWhere);
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(i % 8 * 88), y = 240 + static_cast<float>(i / 8 * 88);
            const SDL_FRect tile{x, y, 82, 82};
            const SDL_FRect face{x + 4, y + 4, 74, 74};
            SDL_RenderCopyF(renderer, tileBack, nullptr, &tile);
            SDL_RenderCopyF(renderer, faces[static_cast<std::size_t>(i / 2)], nullptr, &face);
        }
        SDL_RenderFlush(renderer);
        ++frame;
    }
    state.SetLabel(shipped ? "the same quads, textures made beforehand" : "the same quads (stand-in pictures)");
    for (const auto& label : labels) SDL_DestroyTexture(label.texture);
    if (ttf) TTF_CloseFont(ttf);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_RawSdlBoardQuads)->Unit(benchmark::kMillisecond);

void BM_BoardFrameWithoutDrawing(benchmark::State& state) {
    BoardScene scene(false);
    for (auto _ : state) scene.engine.runFrame();
    state.SetLabel("updates, layout, routines of the same scene");
}
BENCHMARK(BM_BoardFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);

// Reading the drawn frame back into a picture, the first half of a screenshot.
void BM_BoardReadBack(benchmark::State& state) {
    BoardScene scene(true);
    if (!scene.backend.frameRenderer()) {
        state.SkipWithError("the offscreen renderer did not start");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.engine.lastFrame());
}
BENCHMARK(BM_BoardReadBack)->Unit(benchmark::kMillisecond);

// The screenshot a won level shares: read the frame back and encode it as RGB PNG.
void BM_BoardScreenshot(benchmark::State& state) {
    BoardScene scene(true);
    if (!scene.backend.frameRenderer()) {
        state.SkipWithError("the offscreen renderer did not start");
        return;
    }
    for (auto _ : state) {
        auto shot = scene.engine.lastFrame();
        auto png = engine::encodePng(*shot, true);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_BoardScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
