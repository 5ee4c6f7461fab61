/*
 * Shares text and files through a sheet with a constant clock, then checks the same share from
 * several sides: the observer's record, the last request, the log and the JSON lines appended to
 * shares.jsonl. The later tests start from a half-written record file and from a folder that
 * cannot be created, where the share itself must still go through.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/share/LocalShareSheet.h"
#include "support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LocalShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override { data = root / "data"; }

    // Reads the file anew on each call. A missing file gives an empty list, not an error.
    std::vector<std::string> lines() const {
        std::ifstream in(data / "shares.jsonl");
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    // 2026-12-23 05:34:09.250 UTC
    static std::chrono::system_clock::time_point fixedTime() {
        // Passed to the sheet as its clock, so each record carries the same time; the 250 ms
        // become the ".250" of the written timestamp.
        return std::chrono::sys_days(std::chrono::year(2026) / 12 / 23) + 5h + 34min + 9s + 250ms;
    }

    engine::Log log;
    testsupport::TempFolder root{"share"};
    fs::path data;
};

TEST_F(LocalShareSheetTest, SharesGoOutWithTheFilesThatExistAndAreRecordedOneLineEach) {
    fs::path picture = root / "shared img.png";
    // Five bytes, the size expected in the record below.
    std::ofstream(picture) << "12345";
    LocalShareSheet sheet(data, log, fixedTime);
    std::vector<ShareRecord> seen;
    sheet.setObserver([&](const ShareRecord& record) { seen.push_back(record); });
    EXPECT_FALSE(sheet.lastRequest());

    // One real file, one missing and one folder, so the filter has to drop two of three. The empty
    // type is recorded as it is, not guessed from the extension.
    sheet.share(
        {{{picture, ""}, {root / "missing.png", "image/png"}, {root, "inode/directory"}}, "", "I have won this level"});
    // The line break and quotes in the text must be escaped when written, or this share would take
    // up more than one line of the file.
    sheet.share({{}, "Lumapip", "Come Play this amazing memory game! \n https://store.test/lumapip \"now\""});

    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[0].files.size(), 1u);  // neither the missing file nor the folder is attached
    EXPECT_EQ(seen[0].files[0].path, picture);
    EXPECT_EQ(seen[0].files[0].sizeBytes, 5u);
    EXPECT_EQ(seen[0].text, "I have won this level");
    ASSERT_TRUE(sheet.lastRequest());
    EXPECT_EQ(sheet.lastRequest()->subject, "Lumapip");
    EXPECT_TRUE(sheet.lastRequest()->files.empty());
    EXPECT_TRUE(log.contains("missing.png does not exist"));

    auto written = lines();
    ASSERT_EQ(written.size(), 2u);
    auto first = nlohmann::json::parse(written[0]);
    EXPECT_EQ(first["time"], "2026-12-23T05:34:09.250Z");
    EXPECT_EQ(first["subject"], "");
    // The path is pasted into the JSON unescaped, which works as long as the temporary folder's
    // name has no quotes or backslashes.
    EXPECT_EQ(first["files"], nlohmann::json::parse(R"([{"path":")" + picture.string() + R"(","type":"","size":5}])"));
    auto second = nlohmann::json::parse(written[1]);
    EXPECT_EQ(second["text"], "Come Play this amazing memory game! \n https://store.test/lumapip \"now\"");
    EXPECT_EQ(second["files"], nlohmann::json::array());
}

TEST_F(LocalShareSheetTest, ALineTornByACrashDoesNotSpoilTheNextOne) {
    fs::create_directories(data);
    std::ofstream(data / "shares.jsonl") << R"({"time":"2026-12-22T10:00:00.000Z","subj)";
    LocalShareSheet sheet(data, log, fixedTime);
    sheet.share({{}, "Lumapip", "again"});

    auto written = lines();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(written[1])["text"], "again");
}

TEST_F(LocalShareSheetTest, TextThatIsNotUtf8OrAFolderThatCannotBeWrittenStillShares) {
    // A regular file at the folder's path makes creating the folder fail.
    std::ofstream(data) << "a file where the data folder should be";
    LocalShareSheet sheet(data, log, fixedTime);
    // 0xC3 opens a two-byte UTF-8 sequence that never finishes. The request must keep these four
    // bytes unchanged, even though JSON cannot carry them as they are.
    sheet.share({{}, "", std::string("caf\xC3", 4)});

    ASSERT_TRUE(sheet.lastRequest());
    EXPECT_EQ(sheet.lastRequest()->text, std::string("caf\xC3", 4));
    EXPECT_TRUE(log.contains("cannot record the share"));
    EXPECT_TRUE(log.contains("Share sheet: {"));
}

}  // namespace
}  // namespace platform
