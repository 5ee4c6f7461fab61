// Sharing through the share sheet: the store link from the menu, and the screenshot of the
// won level, taken at the end of the frame of the press and written as a 24-bit PNG.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/GridHandller.h"
#include "engine/AtomicFile.h"
#include "engine/FrameRenderer.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "platform/share/ShareRecord.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

constexpr const char* kWonText = "Come and play this exciting game. I have won this level";

// Draws nothing real: every drawing is one flat colour whose red value is the number of the
// frame drawn, and whose green tells whether a focus ring was drawn over it, so a screenshot
// tells which frame it shows and whether the ring is in it.
class CountingRenderer : public engine::FrameRenderer {
public:
    CountingRenderer(int w, int h) : width(w), height(h) {}
    void draw(engine::Engine& engine, const engine::FrameHighlights& highlights) override {
        frame = static_cast<int>(engine.time().frameCount);
        ringDrawn = highlights.focused != nullptr;
        if (ringDrawn) ++ringsDrawn;
    }
    std::shared_ptr<engine::Picture> readScreen() override {
        auto picture = engine::Picture::create(width, height, "screen");
        auto pixels = picture->rgba();
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<std::uint8_t>(frame);
            pixels[i + 1] = ringDrawn ? 255 : 40;
            pixels[i + 2] = 200;
            pixels[i + 3] = 128;  // the screen's own alpha is dropped
        }
        return picture;
    }
    int width, height;
    int frame = 0;
    bool ringDrawn = false;
    int ringsDrawn = 0;
};

// The header of a PNG file: size, bit depth and colour type (2 is RGB, 6 is RGBA).
struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};
PngHeader headerOf(const std::vector<std::uint8_t>& png) {
    auto word = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
               png[at + 3];
    };
    if (png.size() < 26) return {};
    return {word(16), word(20), png[24], png[25]};
}

class NativeShareHandlerTest : public MenuTest {
protected:
    std::filesystem::path screenshotFile() const { return folders.paths.temporaryCache / "shared img.png"; }
    platform::ShareRecord lastShare() {
        auto last = shareSheet.lastRequest();
        EXPECT_TRUE(last.has_value()) << "nothing was shared";
        return last.value_or(platform::ShareRecord{});
    }
    /// The win screen's share button, pressed in a frame.
    void shareTheWin() {
        ui().WinPopUp->setActive(true);
        press("WinPopUp/ShareScreenShot");
    }
};

TEST_F(NativeShareHandlerTest, TheMenusShareSendsTheStoreLinkUnderTheGamesNameWithoutAFile) {
    settings.storeLink = "https://store.example/lumapip";
    openMenu();
    showOnly({"MenuPanel"});
    press("MenuPanel/Share");
    const platform::ShareRecord share = lastShare();
    EXPECT_EQ(share.subject, "Lumapip");
    EXPECT_EQ(share.text, "Come Play this amazing memory game! \n https://store.example/lumapip");
    EXPECT_TRUE(share.files.empty());
}

TEST_F(NativeShareHandlerTest, TheScreenshotIsTheFrameOfThePressAsRgbAndTheNextOneReplacesIt) {
    auto owned = std::make_unique<CountingRenderer>(1080, 1920);
    CountingRenderer& renderer = *owned;
    backend.setFrameRenderer(std::move(owned));
    openGame("NoTimeLimit", 1);

    for (int share = 0; share < 2; ++share) {
        SCOPED_TRACE(share);
        const int frameOfThePress = static_cast<int>(engine.time().frameCount) + 1;
        shareTheWin();
        const platform::ShareRecord record = lastShare();
        EXPECT_EQ(record.text, kWonText);
        EXPECT_EQ(record.subject, "");
        ASSERT_EQ(record.files.size(), 1u);
        EXPECT_EQ(record.files[0].path, screenshotFile());
        EXPECT_EQ(record.files[0].mimeType, "");

        auto bytes = engine::readFile(screenshotFile(), 64 << 20);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(record.files[0].sizeBytes, bytes->size());
        const PngHeader header = headerOf(*bytes);
        EXPECT_EQ(header.width, 1080u);
        EXPECT_EQ(header.height, 1920u);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 2) << "three 8-bit channels, no transparency";
        auto decoded = engine::decodePng(*bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->rgba[0], frameOfThePress) << "the frame in which the button was pressed";
        EXPECT_EQ(decoded->rgba[2], 200);
        EXPECT_EQ(decoded->rgba[3], 255);
        engine.runFrames(3);
        EXPECT_EQ(renderer.frame, frameOfThePress + 3);
    }
    // One file, the second screenshot, and no leftovers of the writing.
    std::vector<std::string> cached;
    for (const auto& entry : std::filesystem::directory_iterator(folders.paths.temporaryCache)) {
        cached.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(cached, std::vector<std::string>{"shared img.png"});
}

TEST_F(NativeShareHandlerTest, WithoutADrawnFrameTheTextGoesAloneAndNoEarlierScreenshotWithIt) {
    openGame("NoTimeLimit", 1);
    shareTheWin();
    platform::ShareRecord record = lastShare();
    EXPECT_EQ(record.text, kWonText);
    EXPECT_TRUE(record.files.empty());
    EXPECT_FALSE(std::filesystem::exists(screenshotFile()));
    EXPECT_TRUE(log.contains("no drawn frame to share"));

    // A screenshot of an earlier win is still in the cache; the frame cannot be read now.
    backend.setFrameRenderer(std::make_unique<CountingRenderer>(720, 1280));
    shareTheWin();
    ASSERT_EQ(lastShare().files.size(), 1u);
    backend.setFrameRenderer(nullptr);
    shareTheWin();
    record = lastShare();
    EXPECT_EQ(record.text, kWonText);
    EXPECT_TRUE(record.files.empty()) << "the earlier win's picture must not go out with this one";
}

TEST_F(NativeShareHandlerTest, TheSharedScreenshotLeavesOutTheKeyboardFocusRingThatTheScreenShows) {
    auto owned = std::make_unique<CountingRenderer>(720, 1280);
    CountingRenderer& renderer = *owned;
    backend.setFrameRenderer(std::move(owned));
    openGame("NoTimeLimit", 1);
    // As after a win: the board's tiles are gone and the win screen is up.
    engine.findComponent<GridHandller>()->gameObject().setActive(false);
    ui().WinPopUp->setActive(true);
    engine.runFrame();
    // The keyboard player walks to the share button and presses it with Enter.
    engine::GameObject* share = engine.findAllByPath("WinPopUp/ShareScreenShot", true).front();
    auto& focus = backend.keyboardFocus();
    for (int step = 0; step < 20 && focus.current(engine) != share; ++step) {
        focus.handleKey(engine, engine::FocusKey::Right);
        engine.runFrame();
    }
    ASSERT_EQ(focus.current(engine), share);
    const int ringsBefore = renderer.ringsDrawn;
    focus.handleKey(engine, engine::FocusKey::Press);
    engine.runFrame();
    ASSERT_EQ(lastShare().files.size(), 1u);

    auto decoded = engine::decodePng(*engine::readFile(screenshotFile(), 64 << 20));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->rgba[1], 40) << "the ring is the player's aid, not part of the won level";
    EXPECT_GT(renderer.ringsDrawn, ringsBefore) << "the screen itself still shows the focus";
}

}  // namespace
