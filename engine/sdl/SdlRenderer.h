#pragma once
// Draws the scene with an SDL_Renderer: the window's, or a software one over a surface
// for screenshots without a display. The screen is the game's 720 x 1280 logical space,
// scaled to the target with its aspect kept and the rest letterboxed in a soft colour.
//
// What is drawn, walking objects active in the scene in scene order (parents under their
// children, later siblings over earlier ones), each object scaled by its own and its
// ancestors' scale about the centre of its rectangle:
//   Image          plain colour (rounded when cornerRadius > 0) or a picture, stretched
//                  or tiled at the picture's own size; fillAmount < 1 draws that share
//                  from the left
//   PictureDisplay the picture stretched over the rectangle, tinted
//   Text           wrapped inside the rectangle when too long, aligned, centred in height
//   Button         its object's own image looks darker while held down, and greyed and
//                  faded while it cannot be pressed
// then the keyboard focus ring on top. Other components draw nothing.
//
// A frame is first written down as a list of fills and texture copies, then handed to SDL.
// The window asks to draw only when the list differs from the last frame's (or a texture's
// pixels changed): a still screen is not drawn again, which on a software or emulated GPU
// is nearly all of a frame's cost.
//
// Main thread only; the SDL_Renderer is not owned and must outlive this object.

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>

#include "engine/FrameRenderer.h"
#include "engine/Geometry.h"
#include "engine/sdl/SdlFonts.h"
#include "engine/sdl/SdlPictureCache.h"
#include "engine/sdl/SdlShapeCache.h"
#include "engine/sdl/SdlTextCache.h"

namespace engine {

class AssetReader;
class Image;
class Log;
class PictureDisplay;
class Text;

class SdlRenderer {
public:
    /// Sets the renderer's logical size to the game's screen. The fonts are read from
    /// `assets` at once; `log` must outlive the renderer.
    SdlRenderer(SDL_Renderer* renderer, const AssetReader& assets, Log& log);
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    /// Draw the scene over the whole target; nothing is presented.
    void draw(Engine& engine, const FrameHighlights& highlights);
    /// Draw the scene only when it would look different from the frame drawn last (another
    /// list of fills and copies, another target size, a texture's pixels made anew); whether
    /// it drew. The target keeps its content when it does not.
    bool drawIfChanged(Engine& engine, const FrameHighlights& highlights);
    /// The whole target as it is now (letterbox included), RGBA with opaque alpha, owned
    /// by the caller; nullptr (logged once) when the renderer cannot read it back.
    std::shared_ptr<Picture> readPixels();
    /// Forget every texture (after the renderer lost them, for example a device reset).
    void dropTextures();

    /// Colour of the bars beside the game's screen when the window's shape differs.
    static constexpr Color kLetterbox = Color::rgb(214, 222, 236);
    /// Colour of the screen under the scene.
    static constexpr Color kScreenBase = Color::rgb(248, 249, 252);

private:
    /// From the layout's screen units to where they are drawn: x' = x * a.x + b.x, and so for y.
    struct Placement {
        Vec2 a{1, 1};
        Vec2 b{0, 0};
    };
    /// One fill (no texture) or texture copy, with its colour or colour modulation.
    struct DrawOp {
        SDL_Texture* texture = nullptr;
        bool hasSource = false;
        SDL_Rect source{};
        SDL_FRect target{};
        Uint8 r = 0, g = 0, b = 0, a = 0;
        bool operator==(const DrawOp& other) const;
    };
    /// What a frame would draw: its target's size, the texture uploads so far, its list.
    struct FrameRecord {
        int outputWidth = 0;
        int outputHeight = 0;
        std::uint64_t uploads = 0;
        std::vector<DrawOp> ops;
    };
    void record(Engine& engine, const FrameHighlights& highlights);
    void replay();
    void drawLetterbox();
    /// True when the scene's first object hides the whole screen under an opaque colour.
    bool sceneCoversTheScreen(Engine& engine) const;
    void drawObject(GameObject& object, Vec2 parentOrigin, Placement placement, const FrameHighlights& highlights);
    void drawImage(const Image& image, const SDL_FRect& rect, Color tint);
    void drawPictureDisplay(const PictureDisplay& display, const SDL_FRect& rect, Color tint);
    void drawText(const Text& text, const SDL_FRect& rect);
    void drawTiled(const PictureTexture& tile, const SDL_FRect& rect, float visibleWidth, Color color);
    void drawFocusRing(const GameObject& focused);
    void fill(const SDL_FRect& rect, Color color);
    void copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target, Color color);

    SDL_Renderer* renderer_;
    Log& log_;
    float scale_ = 1;
    float textScale_ = 1;
    bool readReported_ = false;
    FrameRecord frame_;
    FrameRecord drawn_;  ///< the frame last handed to SDL
    bool everDrawn_ = false;
    SdlFonts fonts_;
    SdlTextCache texts_;
    SdlPictureCache pictures_;
    SdlShapeCache shapes_;
};

}  // namespace engine
