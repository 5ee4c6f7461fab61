// How a text is laid out in its box: it wraps between words, a word too wide for the box
// makes the text smaller instead of being broken in two, and a text keeps its asked size
// whenever it fits.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/sdl/SdlFonts.h"
#include "engine/sdl/SdlTextCache.h"
#include "support/ShippedAssets.h"

namespace {

class SdlTextCacheTest : public ::testing::Test {
protected:
    SdlTextCacheTest() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        fonts_ = std::make_unique<engine::SdlFonts>(testsupport::shippedAssets(), log_);
        cache_ = std::make_unique<engine::SdlTextCache>(renderer_, *fonts_, log_);
    }
    ~SdlTextCacheTest() override {
        cache_.reset();
        fonts_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    /// Lines of the drawn text, from its height at the size it was drawn.
    int lines(const engine::TextTexture& drawn, bool bold) {
        return (drawn.height + 1) / TTF_FontLineSkip(fonts_->font(drawn.pixelSize, bold));
    }

    engine::Log log_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::SdlFonts> fonts_;
    std::unique_ptr<engine::SdlTextCache> cache_;
};

TEST_F(SdlTextCacheTest, AWordTooWideForItsBoxShrinksTheTextAndIsNeverBrokenInTwo) {
    struct Case {
        const char* what;
        const char* text;
        int width, height;
        int lines;
        bool asked;  // drawn at the asked size
    };
    const Case cases[] = {
        {"one long word in a box of two lines", "Estadísticas", 190, 90, 1, false},
        {"a long word among short ones", "Ver Estadísticas", 190, 90, 2, false},
        {"words that fit wrap at their size", "Sign in to be on the leaderboard", 330, 90, 2, true},
        {"a short word stays whole", "Stats", 190, 90, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::TextTexture* drawn = cache_->get(c.text, 34, true, engine::TextAlign::Center, c.width, c.height);
        ASSERT_NE(drawn, nullptr);
        EXPECT_LE(drawn->width, c.width);
        EXPECT_LE(drawn->height, c.height);
        EXPECT_EQ(lines(*drawn, true), c.lines);
        EXPECT_EQ(drawn->pixelSize == 34, c.asked) << "drawn at " << drawn->pixelSize;
    }
}

}  // namespace
