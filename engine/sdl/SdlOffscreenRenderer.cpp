/*
 * Draws the game's screen into a surface in memory by handing an SDL software renderer to the same
 * SdlRenderer class that does the drawing. create() builds surface, renderer and drawing object in
 * that order, and draw() must run before readScreen() has a picture to give.
 */
#include "engine/sdl/SdlOffscreenRenderer.h"

#include <SDL.h>

#include "engine/AssetReader.h"
#include "engine/Geometry.h"
#include "engine/Log.h"
#include "engine/sdl/SdlRenderer.h"

namespace engine {

struct SdlOffscreenRenderer::Parts {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> drawing;
    bool drawn = false;

    // Teardown runs against the order of creation, since the renderer draws into the surface. The
    // null checks let it clean up a half-built set too.
    ~Parts() {
        drawing.reset();  // its textures belong to the renderer
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

std::unique_ptr<SdlOffscreenRenderer> SdlOffscreenRenderer::create(const AssetReader& assets, Log& log) {
    auto parts = std::make_unique<Parts>();
    parts->surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight),
                                                    32, SDL_PIXELFORMAT_ARGB8888);
    if (parts->surface) parts->renderer = SDL_CreateSoftwareRenderer(parts->surface);
    // One test covers both failures: without a surface the renderer was never made. Returning
    // destroys parts, which frees a surface that did succeed.
    if (!parts->renderer) {
        log.error("screen: cannot make the offscreen renderer ({})", SDL_GetError());
        return nullptr;
    }
    parts->drawing = std::make_unique<SdlRenderer>(parts->renderer, assets, log);
    return std::unique_ptr<SdlOffscreenRenderer>(new SdlOffscreenRenderer(std::move(parts)));
}

SdlOffscreenRenderer::SdlOffscreenRenderer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// Defined here because unique_ptr needs the complete Parts to delete it.
SdlOffscreenRenderer::~SdlOffscreenRenderer() = default;

void SdlOffscreenRenderer::draw(Engine& engine, const FrameHighlights& highlights) {
    parts_->drawing->draw(engine, highlights);
    parts_->drawn = true;
}

std::shared_ptr<Picture> SdlOffscreenRenderer::readScreen() {
    return parts_->drawn ? parts_->drawing->readPixels() : nullptr;
}

std::unique_ptr<FrameRenderer> makeOffscreenRenderer(const AssetReader& assets, Log& log) {
    return SdlOffscreenRenderer::create(assets, log);
}

}  // namespace engine
