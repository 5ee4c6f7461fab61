#pragma once
// The window's renderer without a window: SDL's software renderer drawing into a
// 720 x 1280 surface in memory. Screenshots in tests and automation need no display, and
// the software renderer draws the same pixels wherever it runs. No SDL header here: the
// headless backend and the app reach it through FrameRenderer.

#include <memory>

#include "engine/FrameRenderer.h"

namespace engine {

class AssetReader;
class Log;

class SdlOffscreenRenderer : public FrameRenderer {
public:
    /// A renderer over a fresh surface of the game's screen size; nullptr (logged) when SDL
    /// cannot make one. Text is drawn with the fonts of `assets`, read at once. `log` must
    /// outlive it.
    static std::unique_ptr<SdlOffscreenRenderer> create(const AssetReader& assets, Log& log);
    ~SdlOffscreenRenderer() override;

    void draw(Engine& engine, const FrameHighlights& highlights) override;
    /// The surface as last drawn: 720 x 1280 RGBA; nullptr before the first draw.
    std::shared_ptr<Picture> readScreen() override;

private:
    struct Parts;
    explicit SdlOffscreenRenderer(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

/// The offscreen renderer as the engine's interface, for HeadlessBackend::setFrameRenderer;
/// nullptr (logged) when SDL cannot make one. Main thread.
std::unique_ptr<FrameRenderer> makeOffscreenRenderer(const AssetReader& assets, Log& log);

}  // namespace engine
