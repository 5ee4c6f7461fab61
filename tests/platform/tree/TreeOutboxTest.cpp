// The networked tree's outbox on a real file: what waits survives a reopen in order, a
// confirmed write is never sent again, a torn last append is dropped, and a kill at any
// moment keeps every write the outbox said it had made.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/tree/TreeOutbox.h"
#include "support/TempFolder.h"

using platform::TreeOutbox;
using platform::TreeValue;

namespace {

// Drives the outbox through its file: append hands out an id and leaves the write waiting, confirm
// removes it, and another TreeOutbox opened on the same path must show the same waiting writes.
// Before that second opening the file is left alone, damaged on purpose, or abandoned by a killed
// process. Ids start at 1 in a new file and go on over reopens, so the lists from idsOf show
// exactly which writes were kept and in which order.
std::vector<std::uint64_t> idsOf(const TreeOutbox& outbox) {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : outbox.pending()) ids.push_back(entry.id);
    return ids;
}

TEST(TreeOutbox, WaitingWritesSurviveAReopenInOrderAndConfirmedOnesAreGone) {
    testsupport::TempFolder folder{"outbox"};
    const auto file = folder.path() / "TreeOutbox.dat";
    engine::Log log;
    {
        // The scope closes this outbox, so what the next one knows can only come from the file.
        TreeOutbox outbox(file, log);
        EXPECT_EQ(outbox.append({"LeaderBoard", "NoTimeLimitMode", "p1", "Score"}, 120), 1u);
        EXPECT_EQ(outbox.append({"Player", "p1", "NoTimeLimitMode"}, TreeValue::record({{"Level", 3}})), 2u);
        EXPECT_EQ(outbox.append({"Player", "p1", "Gone"}, TreeValue()), 3u);  // a delete waits as well
        outbox.confirm(1);
        outbox.confirm(1);  // a second confirmation changes nothing
        EXPECT_EQ(idsOf(outbox), (std::vector<std::uint64_t>{2, 3}));
    }
    TreeOutbox reopened(file, log);
    // The delete is kept as an entry with a null value, which is different from having no entry.
    const auto pending = reopened.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].path, (platform::TreePath{"Player", "p1", "NoTimeLimitMode"}));
    EXPECT_EQ(pending[0].value.child("Level").toInt32(), 3);
    EXPECT_TRUE(pending[1].value.isNull());
    EXPECT_EQ(reopened.append({"a"}, 1), 4u) << "ids go on after a restart";
    using std::filesystem::perms;
    // Masks out the owner's bits: no permission at all may be left for the group or others.
    EXPECT_EQ(std::filesystem::status(file).permissions() & (perms::group_all | perms::others_all), perms::none)
        << "the file holds the player's data: the owner's only";
}

TEST(TreeOutbox, ATornLastAppendIsDroppedAndTheRestKept) {
    testsupport::TempFolder folder{"outbox"};
    const auto file = folder.path() / "TreeOutbox.dat";
    engine::Log log;
    {
        TreeOutbox outbox(file, log);
        outbox.append({"a"}, 1);
        outbox.append({"b"}, 2);
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        const char torn[] = "\x40\x00\x00\x00\x01\x02\x03\x04garbage";  // a record the kill cut short
        // The length is given because the bytes contain zeros, which would end a plain string
        // early; minus one leaves out the literal's own closing zero.
        out.write(torn, sizeof torn - 1);
    }
    TreeOutbox reopened(file, log);
    EXPECT_EQ(idsOf(reopened), (std::vector<std::uint64_t>{1, 2}));
    // The torn record uses up no id. The third opening then proves that the new record can be read
    // back, which leftover torn bytes in front of it could prevent.
    EXPECT_EQ(reopened.append({"c"}, 3), 3u);
    TreeOutbox again(file, log);
    EXPECT_EQ(idsOf(again), (std::vector<std::uint64_t>{1, 2, 3})) << "the new record follows the good ones";
}

// Damage inside the file (a flipped bit, a run of overwritten bytes, a cut in the middle)
// costs only the records it touched: reading goes on from the next whole record, so every
// intact write after the damage is still sent, and the damaged file is kept for a person.
TEST(TreeOutbox, DamageInsideTheFileLosesOnlyTheRecordsItTouched) {
    struct Case {
        const char* what;
        // Gets the whole file's bytes and the offsets where the second and third records start;
        // the third's start is also the second's end.
        void (*damage)(std::string& bytes, std::size_t secondRecord, std::size_t thirdRecord);
        std::vector<std::uint64_t> kept;
    };
    // The cut removes as many bytes as the second record has, but begins ten bytes into it. It
    // therefore reaches ten bytes into the third record and costs both, while the fourth is moved
    // but intact.
    const Case cases[] = {
        {"a flipped bit in the second write's value",
         [](std::string& bytes, std::size_t second, std::size_t third) { bytes[(second + third) / 2] ^= 0x10; },
         {1, 3, 4, 5}},
        {"a flipped bit in the second write's length",
         [](std::string& bytes, std::size_t second, std::size_t) { bytes[second] ^= 0x01; },
         {1, 3, 4, 5}},
        {"the second write overwritten with zeros",
         [](std::string& bytes, std::size_t second, std::size_t third) {
             std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(second),
                       bytes.begin() + static_cast<std::ptrdiff_t>(third), '\0');
         },
         {1, 3, 4, 5}},
        {"bytes cut out of the second and third writes",
         [](std::string& bytes, std::size_t second, std::size_t third) { bytes.erase(second + 10, third - second); },
         {1, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder{"outbox"};
        const auto file = folder.path() / "TreeOutbox.dat";
        engine::Log log;
        std::vector<std::size_t> starts;
        {
            TreeOutbox outbox(file, log);
            for (int i = 1; i <= 5; ++i) {
                // The size before an append is the offset where its record will start. This relies
                // on each append having reached the file by the time it returns.
                starts.push_back(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0);
                outbox.append({"Player", "p1", "w" + std::to_string(i)}, TreeValue::record({{"Level", i}}));
            }
        }
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.damage(bytes, starts[1], starts[2]);
        // The temporary stream is closed at the end of this statement, so the damaged bytes are in
        // the file before it is reopened.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        TreeOutbox reopened(file, log);
        EXPECT_EQ(idsOf(reopened), c.kept);
        // The value is checked as well as the id: the last write must come back with its content.
        EXPECT_EQ(reopened.pending().back().value.child("Level").toInt32(), 5);
        EXPECT_TRUE(log.contains("set a copy aside as")) << "the damage is told";
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with("TreeOutbox.dat.corrupt-")) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u) << "a copy of the damaged file is kept";
        // The same size as the damaged bytes shows that the copy holds the file as it was found,
        // not the repaired one.
        EXPECT_EQ(std::filesystem::file_size(aside[0]), bytes.size());

        // Write 5 survives in each case, so the next id is 6 however many writes were lost.
        EXPECT_EQ(reopened.append({"after"}, 6), 6u);
        TreeOutbox again(file, log);
        auto expected = c.kept;
        expected.push_back(6);
        EXPECT_EQ(idsOf(again), expected) << "the file was rewritten whole";
    }
}

TEST(TreeOutbox, ManyConfirmedWritesLeaveASmallFileAndIdsStillIncrease) {
    testsupport::TempFolder folder{"outbox"};
    const auto file = folder.path() / "TreeOutbox.dat";
    engine::Log log;
    {
        TreeOutbox outbox(file, log);
        for (int i = 0; i < 600; ++i) outbox.confirm(*outbox.append({"counter"}, i));
        EXPECT_TRUE(outbox.pending().empty());
    }
    // The limit is 10240 bytes, about 17 for each of the 600 writes, too little to keep every
    // path, value and confirmation.
    EXPECT_LT(std::filesystem::file_size(file), 40u * 256) << "the file started afresh";
    TreeOutbox reopened(file, log);
    EXPECT_TRUE(reopened.pending().empty());
    // No waiting write carries an id any more, yet the count goes on from 600. The last id must
    // therefore outlive the clearing of the file.
    EXPECT_EQ(reopened.append({"x"}, 1), 601u);
}

TEST(TreeOutbox, AKillAtAnyMomentKeepsEveryWriteItMade) {
    testsupport::TempFolder folder{"outbox"};
    const auto file = folder.path() / "TreeOutbox.dat";
    std::uint64_t made = 0;  // across rounds: every id up to this one was reported made
    // The file is shared by all rounds, so each child after the first opens what a killed one left
    // behind.
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // The child builds its own log and outbox after the fork, and leaves through _exit so
            // that it does not run the test program's cleanup a second time.
            engine::Log childLog;
            TreeOutbox outbox(file, childLog);
            // The bound lets the child end by itself if the kill never comes.
            for (int i = 0; i < 100000; ++i) {
                auto id = outbox.append({"r" + std::to_string(round), "w" + std::to_string(i)}, i);
                if (!id) ::_exit(3);
                if (i % 3 == 0) outbox.confirm(*id);  // confirmed ones may go; the rest must stay
                // The line is sent only after append, and confirm where there is one, has
                // returned. A report read by the parent is therefore a promise the file has to
                // keep.
                const std::string line = std::to_string(*id) + (i % 3 == 0 ? "c" : "w") + "\n";
                (void)!::write(fds[1], line.data(), line.size());
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string reports;
        char buffer[4096];
        // Kill after a number of reports that differs per round, without warning.
        const std::size_t killAfter = 20 + static_cast<std::size_t>(round) * 37;
        std::size_t lines = 0;
        while (lines < killAfter) {
            // Returns 0 once the child has ended, because the parent has closed its own writing
            // end; otherwise this read would wait forever.
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            reports.append(buffer, static_cast<std::size_t>(n));
            lines = static_cast<std::size_t>(std::count(reports.begin(), reports.end(), '\n'));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fds[0]);

        engine::Log log;
        TreeOutbox outbox(file, log);
        // The child may have made more writes than the parent read about; only the reported ones
        // are checked.
        const auto pendingIds = idsOf(outbox);
        std::size_t start = 0;
        while (true) {
            // A last line without its newline is not counted as a report.
            const auto end = reports.find('\n', start);
            if (end == std::string::npos) break;
            const std::string line = reports.substr(start, end - start);
            start = end + 1;
            // Parsing stops at the letter: "12c" gives 12, and the letter then says whether the
            // write must be waiting or gone.
            const std::uint64_t id = std::stoull(line);
            made = std::max(made, id);
            const bool waiting = std::find(pendingIds.begin(), pendingIds.end(), id) != pendingIds.end();
            if (line.back() == 'w') {
                EXPECT_TRUE(waiting) << "round " << round << ": made write " << id << " was lost";
            } else {
                EXPECT_FALSE(waiting) << "round " << round << ": confirmed write " << id << " is back";
            }
        }
        EXPECT_TRUE(std::is_sorted(pendingIds.begin(), pendingIds.end()));
    }
    // Without this, a child that reported nothing would let all rounds pass with nothing checked.
    EXPECT_GT(made, 0u);
}

}  // namespace
