/*
 * Tests a picture as a mutable block of RGBA bytes with a fixed identity. Size, pixels and name
 * can be replaced, directly or from PNG data, while the id stays with the object and is shared
 * with no other. Pixel data comes from a small generator and goes through the PNG encoder when a
 * file is needed. A failed load must leave the previous content in place.
 */
#include "engine/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "engine/Png.h"

namespace {

using engine::Picture;

std::vector<std::uint8_t> pattern(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    // The values wrap at 256 and begin 3, 10, 17, 24, so neighbouring channels differ and a
    // shifted or swapped byte is noticed.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return rgba;
}

TEST(Picture, StartsTransparentWithItsSizeAndName) {
    auto picture = Picture::create(3, 2, "face");
    EXPECT_EQ(picture->width(), 3);
    EXPECT_EQ(picture->height(), 2);
    EXPECT_EQ(picture->name(), "face");
    // Asserted first, because the check for zeros would also pass on an empty buffer.
    ASSERT_EQ(picture->rgba().size(), 3u * 2u * 4u);
    EXPECT_TRUE(std::all_of(picture->rgba().begin(), picture->rgba().end(), [](auto b) { return b == 0; }));
}

// Tiles pair by picture identity, so identical content made on several threads at once
// must still give distinct ids, and an id must not come back after its picture is gone.
TEST(Picture, IdentityIsUniquePerObjectEvenAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // The outer list has its full size from the start and each thread appends to its own entry, so
    // the threads share no list.
    std::vector<std::vector<int>> ids(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&ids, t] {
                // Each picture is a temporary that is gone after its id is read, so 2000 distinct
                // ids also show that none was handed out again.
                for (int i = 0; i < kEach; ++i) ids[t].push_back(Picture::create(1, 1)->id());
            });
        }
    }
    std::set<int> distinct;
    for (const auto& some : ids) distinct.insert(some.begin(), some.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));

    const auto sameContent = Picture::create(1, 1);
    EXPECT_EQ(distinct.count(sameContent->id()), 0u);
}

TEST(Picture, IdentityStaysThroughNewPixelsAndName) {
    auto picture = Picture::create(290, 290);
    const int id = picture->id();
    // Pixels, name and a loaded file each replace part of the picture in turn, with sizes that
    // differ from the original.
    picture->setPixels(2, 2, pattern(2, 2));
    picture->setName("renamed");
    ASSERT_TRUE(picture->loadPng(engine::encodePng(5, 3, pattern(5, 3), 4)));
    EXPECT_EQ(picture->id(), id);
}

TEST(Picture, LoadPngTakesTheFilesSizeAndPixels) {
    auto picture = Picture::create(290, 290);
    const auto pixels = pattern(7, 5);
    ASSERT_TRUE(picture->loadPng(engine::encodePng(7, 5, pixels, 4)));
    EXPECT_EQ(picture->width(), 7);
    EXPECT_EQ(picture->height(), 5);
    // PNG is lossless, so the bytes must match exactly, alpha included.
    EXPECT_TRUE(std::ranges::equal(picture->rgba(), pixels));
}

TEST(Picture, BadPngLeavesThePictureAsItWas) {
    auto picture = Picture::create(0, 0);
    const auto pixels = pattern(4, 3);
    picture->setPixels(4, 3, pixels);
    auto truncated = engine::encodePng(9, 9, pattern(9, 9), 4);
    // Half a file cannot be decoded in full. Its 9 x 9 size must not show through either, which is
    // why width and height are checked along with the pixels.
    truncated.resize(truncated.size() / 2);

    EXPECT_FALSE(picture->loadPng(truncated));
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 3);
    EXPECT_TRUE(std::ranges::equal(picture->rgba(), pixels));
}

}  // namespace
