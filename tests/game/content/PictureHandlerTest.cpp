// The picture downloader's own steps on a bare bar: when a full bar finishes the download
// and when it must not, which file store a location goes to, and how a download is
// written into the cache.

#include <chrono>
#include <fstream>
#include <optional>

#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "platform/filestore/FileStoreReference.h"
#include "platform/filestore/FileStoreTask.h"
#include "tests/game/content/MenuPicturesFixture.h"

namespace picturestest {
namespace {

using namespace std::chrono_literals;

// Puts one FirebaseHandler and its bar into a tiny scene and calls the handler's steps by hand, so
// each step can be judged by what it leaves in the bar, the preference, the log and the cache
// folder. A test that needs particular settings or cached files puts them in place before
// startBare, because that call restarts the engine and builds the file store from the settings as
// they are then. The table tests go through such a start again for each row.
class PictureHandlerTest : public MenuPicturesTest {
protected:
    // Completions reported since the last reset. It belongs to the test and not to the scene, so
    // it survives startBare and a looping test must zero it.
    int events = 0;

    /// A scene with only the downloader and its bar, as the menu wires them.
    void startBare() {
        // Has to come first: it ends the previous run, and the scene below must be registered on
        // the engine it leaves running.
        startEngine();
        // The names matter, as pictures() looks up "Loader" and fill() looks up "fill". There is
        // no note, button or panel here, so the fixture helpers that read those cannot be used.
        engine.registerScene("Pictures", [](engine::GameObject& root) {
            auto& bar = root.addChild("LoadingBar");
            bar.addChild("fill").addComponent<engine::Image>().fillAmount = 0;
            root.addChild("Loader").addComponent<FirebaseHandler>().loadingBar = &bar;
        });
        ASSERT_TRUE(engine.loadSceneNow("Pictures"));
        pictures().subscribeDownloadComplete([this] { ++events; });
    }

    // Blocks for up to five seconds without running frames. A true wait means the request has
    // ended, not that a picture came out of it: the text file in the saving test passes through
    // here too.
    std::shared_ptr<engine::WebRequest> download(const std::filesystem::path& file) {
        engine::WebRequestOptions options;
        options.decodePicture = true;
        auto request = engine.web().get("file://" + file.string(), options);
        EXPECT_TRUE(request->wait(5s));
        return request;
    }
};

TEST_F(PictureHandlerTest, AFullBarFinishesOnceAndOnlyWithEveryPictureInTheCache) {
    struct Case {
        const char* what;
        std::set<int> notCached;
        std::optional<Bytes> file7;  // written over picture 7
        std::vector<float> progress;
        std::optional<float> fillAfter;  // nothing: not looked at
        bool finished;
    };
    // The fill is the progress over 32, so 16 gives 0.5 and 31 gives 0.96875. A finish puts the
    // bar back to 0, while a full bar over an incomplete cache stays at 1.
    const Case cases[] = {
        {"half way", {}, std::nullopt, {16}, 0.5f, false},
        {"one short", {}, std::nullopt, {31}, 0.96875f, false},
        {"the last picture", {}, std::nullopt, {31, 32}, 0.0f, true},
        {"told twice", {}, std::nullopt, {32, 32}, std::nullopt, true},
        {"full but 7 is missing", {7}, std::nullopt, {32}, 1.0f, false},
        {"full but 7 does not decode", {}, Bytes{'P', 'N', 'G'}, {32}, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The game must have ended before its data folder is deleted. Deleting it also drops the
        // stored "Complete" of an earlier row, which would otherwise leak into this one.
        quit();
        std::filesystem::remove_all(paths.persistentData);
        fillCache(c.notCached);
        if (c.file7) writeCached(7, *c.file7);
        events = 0;
        startBare();
        for (float val : c.progress) pictures().showProgress(val);
        if (c.fillAfter) {
            EXPECT_FLOAT_EQ(fill(), *c.fillAfter);
        }
        // For {32, 32} the second call must not report again, so the count stays at 1.
        EXPECT_EQ(events, c.finished ? 1 : 0);
        EXPECT_EQ(bar().activeSelf(), !c.finished);
        EXPECT_EQ(pictures().status, c.finished ? "Complete" : "");
        EXPECT_EQ(downloadStatus(), c.finished ? "Complete" : "");
    }
}

TEST_F(PictureHandlerTest, ALocationGoesToTheStoreItNames) {
    const std::string shipped5 = "file://" + (shippedPictures() / "5.png").string();
    const std::string local = "http://127.0.0.1:8123/store";
    struct Case {
        std::string httpBase;
        std::string location;
        std::optional<std::string> url;  // nothing: the location is refused
    };
    // An empty base gives file addresses in the local folder, any other base gives addresses below
    // it. The scheme has to match as well: https against an http base is refused, and so is the
    // reverse.
    const Case cases[] = {
        {"", "gs://lumapip-pictures/Images/5.png", shipped5},
        {"", "Images/5.png", shipped5},  // a plain path inside the default bucket
        {"", "gs://someone-else/Images/5.png", std::nullopt},
        {"", "https://pictures.example.org/Images/5.png", std::nullopt},
        {local, "gs://lumapip-pictures/Images/5.png", local + "/Images/5.png"},
        {local, local + "/Images/5.png", local + "/Images/5.png"},
        {local, "Images/5.png", local + "/Images/5.png"},
        {local, "https://127.0.0.1:8123/store/Images/5.png", std::nullopt},
        {"https://pictures.example.org", "https://pictures.example.org/Images/5.png",
         "https://pictures.example.org/Images/5.png"},
        {"https://pictures.example.org", "http://pictures.example.org/Images/5.png", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.httpBase + " " + c.location);
        settings.storageHttpBase = c.httpBase;
        startBare();
        pictures().storageLocation = c.location;
        const auto reference = pictures().GetStorageReference();
        EXPECT_EQ(reference.isRefused(), !c.url);
        // A refused reference still hands out a task, which completes as faulted. Only the address
        // is asked for here, no picture is fetched.
        const auto task = reference.requestDownloadUrl();
        ASSERT_TRUE(engine.runUntil([&] { return task->isCompleted(); }, 10));
        EXPECT_EQ(task->isFaulted(), !c.url);
        if (c.url) {
            EXPECT_EQ(task->result(), *c.url);
        }
    }
}

TEST_F(PictureHandlerTest, TheLogSaysWhereThePlayerDataIsKept) {
    struct Case {
        std::string serverUrl;
        std::string line;
    };
    // The trailing slash of the server address is not part of the logged line.
    const Case cases[] = {
        {"", R"([info] player data at "embedded:")"},
        {"https://game.example.org:8443/", R"([info] player data at "https://game.example.org:8443")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverUrl);
        settings.serverUrl = c.serverUrl;
        // Drops the lines of earlier rows, so a match can only come from this start.
        log.takeNew();
        startBare();
        const auto lines = log.takeNew();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << ::testing::PrintToString(lines);
    }
}

TEST_F(PictureHandlerTest, SavingWritesWholePicturesAndKeepsTheOldFileOtherwise) {
    startBare();
    const auto target = textures() / "deeper" / "1.png";
    // The warning shows the path with backslashes, so the expected text is converted the same way.
    std::string shown = target.string();
    std::replace(shown.begin(), shown.end(), '/', '\\');
    std::ofstream(folder / "note.txt") << "not a picture";
    std::ofstream(paths.persistentData / "blocker") << "a file where a folder should be";

    // The folder is made on the way; a second save replaces the first.
    EXPECT_TRUE(pictures().saveImage(target.string(), *download(shippedPictures() / "1.png")));
    EXPECT_EQ(engine::readFile(target, 64 << 20), shippedBytes(1));
    EXPECT_TRUE(pictures().saveImage(target.string(), *download(shippedPictures() / "2.png")));
    EXPECT_EQ(engine::readFile(target, 64 << 20), shippedBytes(2));
    // Both saves went to one path, yet each successful save adds an entry. The failed ones below
    // add none.
    EXPECT_EQ(Globals::downloadedImgList.size(), 2u);

    // Downloaded before the log is emptied, so the exact comparison below sees only what saveImage
    // writes.
    const auto notAPicture = download(folder / "note.txt");
    log.takeNew();
    EXPECT_FALSE(pictures().saveImage(target.string(), *notAPicture));
    EXPECT_EQ(log.takeNew(), (std::vector<std::string>{"[warning] Failed To Save Data to: " + shown,
                                                       "[warning] Error: the download is not a PNG picture"}));
    EXPECT_EQ(engine::readFile(target, 64 << 20), shippedBytes(2));

    // The parent of this path is a regular file, so creating the folder fails before any picture
    // can be written.
    const auto blocked = paths.persistentData / "blocker" / "1.png";
    EXPECT_FALSE(pictures().saveImage(blocked.string(), *download(shippedPictures() / "3.png")));
    EXPECT_TRUE(log.contains("Failed To Save Data to: "));
    EXPECT_TRUE(log.contains("Error: cannot create folder"));
    EXPECT_EQ(Globals::downloadedImgList.size(), 2u);

    // Nothing but the picture itself is left in its folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"1.png"});
}

}  // namespace
}  // namespace picturestest
