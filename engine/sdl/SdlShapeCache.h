#pragma once
// White rounded rectangles with smooth edges, made at the exact pixel size they are drawn
// at and tinted by the renderer: buttons and panels share a few sizes, so a handful of
// textures serve a whole screen. Main thread only.

#include <cstdint>
#include <map>
#include <tuple>

#include <SDL.h>

namespace engine {

class SdlShapeCache {
public:
    /// `renderer` must outlive the cache.
    explicit SdlShapeCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlShapeCache();
    SdlShapeCache(const SdlShapeCache&) = delete;
    SdlShapeCache& operator=(const SdlShapeCache&) = delete;

    /// A width x height pixel rounded rectangle with corners of `radius` pixels (at most
    /// half the shorter side), owned by the cache; nullptr for an empty size. Valid until
    /// the next sweep() or clear().
    SDL_Texture* roundedRect(int width, int height, int radius);
    /// Free the shapes unused for a while; once a frame.
    void sweep();
    void clear();

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    SDL_Texture* make(int width, int height, int radius);

    SDL_Renderer* renderer_;
    std::map<std::tuple<int, int, int>, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
