#pragma once
// Textures of pictures, found by the picture's identity. A picture changes its pixels
// only through setPixels or loadPng, which give it a new pixel buffer, so a texture is
// made again when the picture's buffer or size is no longer the one it was made from.
//
// A picture drawn much smaller than it is (a 290-pixel tile face in an 80-pixel cell)
// gets a texture of its own at the drawn size, averaged down once: it looks smoother than
// scaling it every frame, which SDL2 does without mipmaps, and the software renderer then
// copies instead of scaling. Textures of pictures nobody holds any more, or not drawn for
// a while, are freed. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include <SDL.h>

namespace engine {

class Picture;

struct PictureTexture {
    SDL_Texture* texture = nullptr;  ///< owned by the cache
    int width = 0;                   ///< pixels of the texture
    int height = 0;
};

class SdlPictureCache {
public:
    /// `renderer` must outlive the cache.
    explicit SdlPictureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlPictureCache();
    SdlPictureCache(const SdlPictureCache&) = delete;
    SdlPictureCache& operator=(const SdlPictureCache&) = delete;

    /// The picture at its own size; no texture for an empty picture or when the renderer
    /// refuses it. Valid until the next sweep() or clear().
    PictureTexture get(const std::shared_ptr<Picture>& picture);
    /// The picture for drawing over drawWidth x drawHeight pixels: averaged down to that
    /// size when it is much bigger, otherwise as get().
    PictureTexture getForSize(const std::shared_ptr<Picture>& picture, int drawWidth, int drawHeight);
    /// Free the textures of pictures that are gone or unused for a while; once a frame.
    void sweep();
    void clear();
    /// How many times a texture's pixels were written so far: a frame that made none shows
    /// every texture it copies as the frame before did.
    std::uint64_t uploads() const { return uploads_; }

private:
    struct Entry {
        std::weak_ptr<Picture> picture;
        const std::uint8_t* pixels = nullptr;  ///< the picture's buffer it was made from
        int sourceWidth = 0;
        int sourceHeight = 0;
        PictureTexture texture;
        std::uint64_t lastUsed = 0;
    };
    // (identity, width, height); 0 x 0 for the picture at its own size.
    using Key = std::tuple<int, int, int>;
    PictureTexture lookUp(const std::shared_ptr<Picture>& picture, int width, int height);

    SDL_Renderer* renderer_;
    std::map<Key, Entry> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace engine
