// The names the spoken game gives the tile pictures.

#include "content/PictureNames.h"

#include <gtest/gtest.h>

#include "engine/Picture.h"

namespace {

// Runs file names through spokenNameOf on 0 x 0 pictures, so the answer can rest only on the name:
// 32.png is a seal, while 33.png, past the last shipped picture, is just 33.
TEST(PictureNames, ShippedPicturesStandInFacesAndOwnFilesEachHaveAName) {
    const struct {
        const char* file;
        const char* spoken;
    } cases[] = {
        {"1.png", "elephant"},
        {"32.png", "seal"},
        {"29.png", "T. rex"},
        {"fallback 7", "face 7"},
        {"33.png", "33"},
        {"0.png", "0"},
        {"my_dog-rex.jpg", "my dog rex"},
        {"", "picture"},
        {"Images/12.png", "flamingo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spokenNameOf(*engine::Picture::create(0, 0, c.file)), c.spoken) << c.file;
    }
}

}  // namespace
