// Reading the picture cache for the board: file order, the cache reader's log lines, and
// numbered faces in place of files that are missing or do not decode.

#include <fstream>
#include <set>

#include "content/FetchTextures.h"
#include "content/FirebaseHandler.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Most tests arrange the cache folder on disk first and then call play, which loads the pictures
// and hands them to the board. The outcome is read from imgList, where picture n sits at index n -
// 1, and from the log, which tells why a file was not used. Changes to the folder must therefore
// come before play. The last test skips the board and calls loadImage directly on a reader of its
// own.
class FetchTexturesTest : public GameSceneTest {
protected:
    FetchTextures& fetcher() { return *engine.find("FetchTextures")->getComponent<FetchTextures>(); }
    // Opening the stream empties an existing file, so the old picture is replaced whole. The
    // stream closes at the end of the statement, before a level can read the file.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folders.textures() / name, std::ios::binary) << bytes;
    }
};

TEST_F(FetchTexturesTest, TheBoardReceivesTheThirtyTwoPicturesInFileOrder) {
    play("NoTimeLimit", 10);
    const auto& list = fetcher().imgList;
    ASSERT_EQ(list.size(), 32u);
    // Number 2 tells number order from name order: sorted by name, 10.png would follow 1.png and
    // take index 1.
    for (int n : {1, 2, 17, 32}) {
        std::ifstream in(folders.textures() / folders.picture(n), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto expected = engine::decodePng(bytes);
        ASSERT_TRUE(expected);
        const auto& picture = *list[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(picture.width(), expected->width);
        EXPECT_TRUE(
            std::equal(picture.rgba().begin(), picture.rgba().end(), expected->rgba.begin(), expected->rgba.end()))
            << "entry " << n - 1 << " is not file " << n;
    }
    EXPECT_EQ(fetcher().Grid.get(), &board().gameObject());
    EXPECT_EQ(board().gameObject().parent(), engine.find("Canvas"));
}

TEST_F(FetchTexturesTest, AMissingOrBrokenFileBecomesANumberedFaceOfItsOwn) {
    // Three ways to lose a picture: no file, bytes that do not decode, and no bytes at all.
    std::filesystem::remove(folders.textures() / "5.png");
    write("7.png", "not a picture");
    write("9.png", "");
    play("NoTimeLimit", 10);

    const auto& list = fetcher().imgList;
    ASSERT_EQ(list.size(), 32u);
    for (int n : {5, 7, 9}) {
        // A numbered face takes the slot of its own file, so the pictures after it do not move up.
        EXPECT_EQ(list[static_cast<std::size_t>(n - 1)]->name(), "fallback " + std::to_string(n));
        EXPECT_TRUE(log.contains("tile picture " + std::to_string(n) + " is missing or does not decode")) << n;
    }
    EXPECT_TRUE(log.contains("File does not exist"));
    // Faces sharing one identity would put four or more tiles under the same picture, and wrong
    // pairs would match.
    std::set<int> identities;
    for (const auto& picture : list) identities.insert(picture->id());
    EXPECT_EQ(identities.size(), 32u);
    // Each fallback lies on exactly two tiles like any other picture.
    for (const auto& [id, tiles] : tilesByPicture()) EXPECT_EQ(tiles.size(), 2u);
}

TEST_F(FetchTexturesTest, WithNoCacheAtAllTheLevelIsStillPlayable) {
    // The folder itself goes, not just its files, which leads to a different log line than a
    // single missing file.
    std::filesystem::remove_all(folders.textures());
    play("NoTimeLimit", 1);
    EXPECT_TRUE(log.contains("Directory does not exist"));
    playMatches("MMM");
    EXPECT_EQ(board().matchesAchieved, 3);
}

TEST_F(FetchTexturesTest, TheCacheReaderSaysWhyItHasNoBytes) {
    auto& holder = engine.createObject("Reader");
    holder.setActive(false);
    auto& reader = holder.addComponent<FirebaseHandler>();
    const std::string cache = folders.textures().string();
    // The file has to go first, because a directory cannot be created under a name that is taken.
    std::filesystem::remove(folders.textures() / "3.png");
    std::filesystem::create_directory(folders.textures() / "3.png");  // there, but not a file

    struct Case {
        std::string path;
        std::vector<std::string> lines;
    };
    // The reader logs this path with backslashes, so the expected text is converted the same way.
    std::string shown = cache + "/3.png";
    std::replace(shown.begin(), shown.end(), '/', '\\');
    const std::vector<Case> cases = {
        {cache + "/missing/1.png", {"[warning] Directory does not exist"}},
        {cache + "/33.png", {"[warning] File does not exist"}},
        {cache + "/3.png", {"[warning] Failed To Load Data from: " + shown, "[warning] Error: "}},
    };
    // Lines from the start of the scene are dropped, since each case compares the exact number of
    // new lines.
    log.takeNew();
    for (const auto& c : cases) {
        EXPECT_FALSE(reader.loadImage(c.path)) << c.path;
        const auto lines = log.takeNew();
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.path;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
    }
    // The good case for contrast: the full file comes back and nothing is logged.
    const auto bytes = reader.loadImage(cache + "/1.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), std::filesystem::file_size(folders.textures() / "1.png"));
    EXPECT_TRUE(log.takeNew().empty());
}

}  // namespace
