#pragma once
// One texture per picture, found by the picture's identity. A picture changes its pixels
// only through setPixels or loadPng, which give it a new pixel buffer, so a texture is
// uploaded again when the picture's buffer or size is no longer the one it was made from.
// Textures of pictures nobody holds any more are freed. Main thread only.

#include <cstdint>
#include <map>
#include <memory>

#include <SDL.h>

namespace engine {

class Picture;

class SdlPictureCache {
public:
    /// `renderer` must outlive the cache.
    explicit SdlPictureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlPictureCache();
    SdlPictureCache(const SdlPictureCache&) = delete;
    SdlPictureCache& operator=(const SdlPictureCache&) = delete;

    /// The picture's texture, owned by the cache; nullptr for an empty picture or when the
    /// renderer refuses it. Valid until the next sweep() or clear().
    SDL_Texture* get(const std::shared_ptr<Picture>& picture);
    /// Free the textures of pictures that are gone or unused for a while; once a frame.
    void sweep();
    void clear();

private:
    struct Entry {
        std::weak_ptr<Picture> picture;
        const std::uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };

    SDL_Renderer* renderer_;
    std::map<int, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
