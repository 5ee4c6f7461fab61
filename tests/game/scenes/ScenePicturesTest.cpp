// The pictures the scenes paint themselves, pixel for pixel: each must hash to what it was
// when the art was last approved, so a faster painter cannot change a single pixel. A
// picture changed on purpose prints its new hash to put in the table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/Picture.h"
#include "scenes/GamePictures.h"
#include "scenes/MenuPictures.h"
#include "scenes/ModePictures.h"
#include "scenes/SceneKit.h"

using namespace scenes;
using engine::Color;

namespace {

// FNV-1a over the size and the RGBA bytes.
std::uint64_t pictureHash(const engine::Picture& picture) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int side : {picture.width(), picture.height()})
        for (int shift = 0; shift < 32; shift += 8) add(static_cast<std::uint8_t>(side >> shift));
    for (std::uint8_t byte : picture.rgba()) add(byte);
    return hash;
}

TEST(ScenePictures, EveryPaintedPictureKeepsItsPixels) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<engine::Picture>()> make;
        std::uint64_t hash;
    };
    // Every picture the menu and the game scene paint, in the colours they use.
    const Case cases[] = {
        {"unlit star", [] { return starPicture(Color::rgb(236, 236, 244)); }, 0x2c8b86c6a87ad205},
        {"lit star", [] { return starPicture(Color::rgb(255, 200, 60)); }, 0x029e5af98c879ab9},
        {"padlock", [] { return padlockPicture(); }, 0xd3e262703ed70961},
        {"check badge", [] { return checkBadgePicture(kit::kAccent); }, 0xa7202e1c951915d8},
        {"blue dots", [] { return dotPattern(Color::rgb(214, 234, 255), Color::rgb(190, 218, 250)); },
         0x19a9d911012e1e45},
        {"green dots", [] { return dotPattern(Color::rgb(220, 244, 222), Color::rgb(196, 232, 200)); },
         0x103396658761bc95},
        {"orange dots", [] { return dotPattern(Color::rgb(255, 236, 214), Color::rgb(252, 218, 186)); },
         0x0eee77e5e9633111},
        {"purple dots", [] { return dotPattern(Color::rgb(236, 226, 252), Color::rgb(220, 206, 246)); },
         0x66155a22602d1555},
        {"game sky", [] { return verticalGradient(Color::rgb(255, 244, 204), Color::rgb(255, 204, 170)); },
         0x6496e09ae2963cc2},
        {"menu sky", [] { return verticalGradient(Color::rgb(200, 226, 255), Color::rgb(255, 236, 214)); },
         0x26e1febe2e9bafb2},
        {"tile back", [] { return tileBack(); }, 0xf281295ae9eda10d},
        {"match burst", [] { return matchBurst(); }, 0x329931bae7eac6b6},
        {"leaf logo", [] { return modeLogo(ModeSign::Leaf); }, 0x8ff751a88c52256b},
        {"clock logo", [] { return modeLogo(ModeSign::Clock); }, 0x482f3cb43645853c},
        {"footprints logo", [] { return modeLogo(ModeSign::Footprints); }, 0xf1251e45db6c588d},
        {"leaf character", [] { return modeCharacter(ModeSign::Leaf); }, 0x25d3d13afeb51778},
        {"clock character", [] { return modeCharacter(ModeSign::Clock); }, 0x2e1c216a88615e40},
        {"footprints character", [] { return modeCharacter(ModeSign::Footprints); }, 0x36f4de572e6d4f72},
    };
    for (const auto& c : cases) {
        auto picture = c.make();
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(pictureHash(*picture), c.hash)
            << c.name << " (" << picture->width() << "x" << picture->height() << ") now hashes to "
            << fmt::format("0x{:016x}", pictureHash(*picture));
    }
}

}  // namespace
