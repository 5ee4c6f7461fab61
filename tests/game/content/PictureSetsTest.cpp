// Which pictures a board deals: each shipped set its own, the player's photos cropped to
// their centred square with broken files and repeated pictures skipped and logged, numbered
// faces topping up a folder with too few photos, and the names each dealt picture is spoken by.

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <set>

#include <jpeglib.h>

#include "content/FetchTextures.h"
#include "content/PhotoAlbum.h"
#include "content/PictureSets.h"
#include "content/SetPictures.h"
#include "engine/AssetReader.h"
#include "engine/AtomicFile.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/Preferences.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;
using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
};

// A w x h photo: a centred square of `inside`, the rest (the part a crop must cut) `outside`.
Bytes photoPixels(int w, int h, Rgb inside, Rgb outside, int channels) {
    const int side = std::min(w, h), left = (w - side) / 2, top = (h - side) / 2;
    Bytes pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(channels));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = x >= left && x < left + side && y >= top && y < top + side;
            const Rgb c = in ? inside : outside;
            std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(channels)];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
            if (channels == 4) p[3] = 255;
        }
    }
    return pixels;
}

Bytes encodeJpeg(int w, int h, const Bytes& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(&rgb[static_cast<std::size_t>(info.next_scanline) * w * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Each photo's own colour, told apart even after JPEG's rounding.
Rgb colourOf(int i) {
    return {static_cast<std::uint8_t>(40 + (i % 4) * 60), static_cast<std::uint8_t>(40 + ((i / 4) % 4) * 60),
            static_cast<std::uint8_t>(40 + (i / 16) * 60)};
}

bool near(std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}) <= 16; }

class PictureSetsTest : public GameSceneTest {
protected:
    FetchTextures& fetcher() { return *engine.find("FetchTextures")->getComponent<FetchTextures>(); }
    void choose(const std::string& set) { engine.preferences().setString(kPictureSetPreference, set); }
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(photos / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Photo i, w x h, as a PNG or a JPEG.
    void writePhoto(const std::string& name, int i, int w, int h, bool jpeg) {
        const Rgb outside{250, 0, 250};
        if (jpeg) {
            write(name, encodeJpeg(w, h, photoPixels(w, h, colourOf(i), outside, 3)));
        } else {
            write(name, engine::encodePng(w, h, photoPixels(w, h, colourOf(i), outside, 4), 4));
        }
    }
    void usePhotos() {
        choose("photos");
        engine.preferences().setString(kPhotoFolderPreference, photos.string());
    }

    testsupport::TempFolder photoRoot{"photos"};
    std::filesystem::path photos = photoRoot.path();
};

TEST_F(PictureSetsTest, EachShippedSetDealsPairsOfItsOwnPictures) {
    for (const std::string set : {"food", "objects"}) {
        SCOPED_TRACE(set);
        choose(set);
        play("NoTimeLimit", 10);
        // Every picture on the board is one of the set's files, decoded as shipped.
        std::vector<Bytes> shipped;
        for (int n = 1; n <= 32; ++n) {
            const auto bytes = engine.assets().read("Images/" + set + "/" + std::to_string(n) + ".png");
            ASSERT_TRUE(bytes) << n;
            const auto decoded = engine::decodePng(*bytes);
            ASSERT_TRUE(decoded) << n;
            shipped.push_back(decoded->rgba);
        }
        const auto& list = fetcher().imgList;
        ASSERT_EQ(list.size(), 32u);
        for (std::size_t k = 0; k < list.size(); ++k)
            EXPECT_TRUE(std::ranges::equal(list[k]->rgba(), shipped[k])) << "entry " << k;
        const auto groups = tilesByPicture();
        EXPECT_EQ(groups.size(), 32u);
        for (const auto& [id, tiles] : groups) EXPECT_EQ(tiles.size(), 2u);
        EXPECT_FALSE(log.contains("numbered face"));
        // And no two sets share a picture: the food is not the animals again.
        const auto cached = engine::readFile(folders.textures() / "1.png", 64 << 20);
        ASSERT_TRUE(cached);
        EXPECT_NE(engine::decodePng(*cached)->rgba, shipped[0]);
    }
}

TEST_F(PictureSetsTest, EveryPictureOfEveryShippedSetHasANameOfItsOwn) {
    for (const auto set : {PictureSet::Animals, PictureSet::Food, PictureSet::Objects}) {
        std::set<std::string> names;
        for (int n = 1; n <= 32; ++n) names.insert(pictureName(set, n));
        EXPECT_EQ(names.size(), 32u) << pictureSetInfo(set).key;
        EXPECT_FALSE(names.contains(""));
        EXPECT_EQ(pictureName(set, 0), "");
        EXPECT_EQ(pictureName(set, 33), "");
    }
    choose("food");
    play("NoTimeLimit", 1);
    // A dealt picture is spoken by its set's name.
    EXPECT_EQ(spokenNameOf(*fetcher().imgList[0]), "apple");
    EXPECT_EQ(spokenNameOf(*fetcher().imgList[31]), "mushroom");
}

TEST_F(PictureSetsTest, AnUnknownStoredSetDealsTheAnimals) {
    choose("dinosaurs");
    play("NoTimeLimit", 1);
    EXPECT_TRUE(log.contains("unknown picture set"));
    EXPECT_EQ(fetcher().imgList.front()->name(), "1.png");
}

TEST_F(PictureSetsTest, AFolderOfFortyPhotosDealsCroppedPhotosAndSkipsTheBrokenOnes) {
    // The broken ones come first in name order, so the album has to look past them.
    const Bytes goodJpeg = encodeJpeg(64, 48, photoPixels(64, 48, colourOf(0), {0, 0, 0}, 3));
    write("00-empty.jpg", {});
    write("01-cut-short.jpg", Bytes(goodJpeg.begin(), goodJpeg.begin() + static_cast<long>(goodJpeg.size() / 2)));
    write("02-not-a-picture.png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0});
    write("03-huge.png", engine::encodePng(9000, 4, Bytes(9000 * 4 * 4, 128), 4));
    write("04-notes.txt", Bytes{'h', 'i'});
    // 36 good photos, wide and tall, small and large, PNG and JPEG: more than a board needs.
    for (int i = 0; i < 36; ++i) {
        const bool jpeg = i % 2 == 1;
        const int w = (i % 3 == 0) ? 600 : (i % 3 == 1 ? 120 : 200);
        const int h = (i % 3 == 0) ? 400 : (i % 3 == 1 ? 300 : 200);
        char name[32];
        std::snprintf(name, sizeof name, "%02d-photo.%s", 10 + i, jpeg ? (i % 4 == 1 ? "JPEG" : "jpg") : "png");
        writePhoto(name, i, w, h, jpeg);
    }
    usePhotos();
    play("NoTimeLimit", 10);

    for (const char* broken : {"00-empty.jpg", "01-cut-short.jpg", "02-not-a-picture.png", "03-huge.png"}) {
        EXPECT_TRUE(log.contains(std::string("skipping photo \"") + broken + "\"")) << broken;
    }
    EXPECT_TRUE(log.contains("9000 x 4 pixels"));
    EXPECT_FALSE(log.contains("04-notes.txt")) << "files that are not pictures by name are not looked at";
    EXPECT_FALSE(log.contains("numbered face"));

    // The first 32 good photos in name order, each its centred square: no pixel of the part
    // a crop must cut. Looked at a little inside the edges, where JPEG's colour blocks may
    // blur the cut; a crop off centre or a stretched photo shows the cut part there.
    const auto& list = fetcher().imgList;
    ASSERT_EQ(list.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        const auto& picture = *list[static_cast<std::size_t>(i)];
        ASSERT_EQ(picture.width(), PhotoAlbum::kTileSide);
        ASSERT_EQ(picture.height(), PhotoAlbum::kTileSide);
        const Rgb want = colourOf(i);
        const auto& px = picture.rgba();
        const auto pixelAt = [](int x, int y) {
            return (static_cast<std::size_t>(y) * PhotoAlbum::kTileSide + static_cast<std::size_t>(x)) * 4;
        };
        constexpr int in = PhotoAlbum::kTileSide * 15 / 100, out = PhotoAlbum::kTileSide - 1 - in;
        for (std::size_t at : {pixelAt(in, in), pixelAt(out, in), pixelAt(in, out), pixelAt(out, out),
                               pixelAt(PhotoAlbum::kTileSide / 2, PhotoAlbum::kTileSide / 2)}) {
            EXPECT_TRUE(near(px[at], want.r) && near(px[at + 1], want.g) && near(px[at + 2], want.b))
                << "photo " << i << " at byte " << at << ": " << int{px[at]} << "," << int{px[at + 1]} << ","
                << int{px[at + 2]};
        }
        EXPECT_EQ(pictureName(PictureSet::Photos, i + 1), list[static_cast<std::size_t>(i)]->name().substr(6));
    }
    EXPECT_EQ(pictureName(PictureSet::Photos, 1), "10-photo");
    EXPECT_EQ(spokenNameOf(*list[1]), "11-photo");
    for (const auto& [id, tiles] : tilesByPicture()) EXPECT_EQ(tiles.size(), 2u);
}

TEST_F(PictureSetsTest, ThreePhotosAreToppedUpWithNumberedFaces) {
    writePhoto("a.png", 1, 90, 60, false);
    writePhoto("b.jpg", 2, 60, 90, true);
    writePhoto("c.jpeg", 3, 50, 50, true);
    usePhotos();
    // Read on a worker thread before the board, as the menu does.
    prepareChosenPictures(engine);
    play("NoTimeLimit", 3);

    std::set<std::string> dealt;
    for (const auto& [id, tiles] : tilesByPicture()) {
        EXPECT_EQ(tiles.size(), 2u);
        dealt.insert(spokenNameOf(*tile(tiles.front())._rawImage->picture));
    }
    EXPECT_EQ(dealt.size(), 8u);
    for (const char* photo : {"a", "b", "c"}) EXPECT_TRUE(dealt.contains(photo)) << "every photo is on the board";
    for (int n = 4; n <= 8; ++n) EXPECT_TRUE(dealt.contains("number " + std::to_string(n))) << n;
    EXPECT_TRUE(log.contains("needs 8 pictures but was given 3"));
}

TEST_F(PictureSetsTest, PhotosOfTheSameContentGiveOneTilePicture) {
    // Ten copies of one photo, the same photo saved again without its alpha channel (other
    // bytes, the same picture), and one photo of its own.
    for (int copy = 1; copy <= 10; ++copy) writePhoto("copy-" + std::to_string(copy + 10) + ".png", 1, 90, 60, false);
    write("resaved.png", engine::encodePng(90, 60, photoPixels(90, 60, colourOf(1), {250, 0, 250}, 3), 3));
    writePhoto("zebra.jpg", 2, 60, 90, true);
    usePhotos();
    play("NoTimeLimit", 3);

    // Tiles that look alike are a pair: no two pictures on the board show the same pixels.
    std::vector<std::shared_ptr<engine::Picture>> dealt;
    for (const auto& [id, tiles] : tilesByPicture()) {
        EXPECT_EQ(tiles.size(), 2u);
        dealt.push_back(tile(tiles.front())._rawImage->picture);
    }
    ASSERT_EQ(dealt.size(), 8u);
    for (std::size_t i = 0; i < dealt.size(); ++i) {
        for (std::size_t k = i + 1; k < dealt.size(); ++k) {
            EXPECT_FALSE(std::ranges::equal(dealt[i]->rgba(), dealt[k]->rgba()))
                << spokenNameOf(*dealt[i]) << " looks like " << spokenNameOf(*dealt[k]);
        }
    }
    std::set<std::string> names;
    for (const auto& picture : dealt) names.insert(spokenNameOf(*picture));
    for (const char* photo : {"copy-11", "zebra"}) EXPECT_TRUE(names.contains(photo)) << photo;
    EXPECT_TRUE(log.contains(R"(skipping photo "copy-12.png": the same picture as "copy-11.png")"));
    EXPECT_TRUE(log.contains(R"(skipping photo "resaved.png": the same picture as "copy-11.png")"));
    EXPECT_TRUE(log.contains("needs 8 pictures but was given 2"));
}

TEST_F(PictureSetsTest, NoFolderOrAMissingOneStillDealsAPlayableBoard) {
    for (const std::string& photoFolder : {std::string(), (photos / "gone").string()}) {
        SCOPED_TRACE(photoFolder);
        choose("photos");
        engine.preferences().setString(kPhotoFolderPreference, photoFolder);
        play("NoTimeLimit", 1);
        playMatches("MMM");
        EXPECT_EQ(board().matchesAchieved, 3);
    }
    EXPECT_TRUE(log.contains("no photo folder chosen"));
    EXPECT_TRUE(log.contains("is not a folder"));
}

TEST(SquareTile, KeepsTheCentredSquareAtAnySize) {
    struct Case {
        int w, h, side;
    };
    for (const Case c : {Case{400, 300, 290}, {300, 400, 290}, {7, 3, 290}, {1, 1, 16}, {2000, 1999, 290}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::DecodedImage photo{c.w, c.h, photoPixels(c.w, c.h, {10, 200, 30}, {250, 0, 250}, 4)};
        const auto tile = squareTile(photo, c.side);
        ASSERT_EQ(tile.width, c.side);
        ASSERT_EQ(tile.height, c.side);
        for (std::size_t at = 0; at < tile.rgba.size(); at += 4) {
            ASSERT_EQ(tile.rgba[at], 10) << "a pixel from outside the centred square at " << at / 4;
            ASSERT_EQ(tile.rgba[at + 1], 200);
        }
    }
    EXPECT_EQ(squareTile(engine::DecodedImage{}, 290).rgba.size(), 0u);
}

}  // namespace
