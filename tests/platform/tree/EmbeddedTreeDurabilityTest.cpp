// The embedded tree on disk: what was acknowledged survives a reopen and a SIGKILL at any
// moment, the journal is folded into snapshots, and damaged files are set aside instead
// of crashing or silently losing what can be kept.

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "support/TempFolder.h"
#include "tests/platform/tree/TreeTestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int countSetAside(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++count;
    return count;
}

TEST(EmbeddedTreeDurability, ReopenedStoreHoldsWhatWasWritten) {
    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    auto file = folder.path() / "tree.dat";
    TreeValue expected;
    {
        EmbeddedTreeStore store(file, log);
        ASSERT_TRUE(store.persistent());
        store.setJsonAt("Leaders", R"([{"score":40,"email":"a@x"},{"score":10,"email":"b@x"}])");
        store.setJsonAt("Player/id1/NoTimeLimitMode",
                        R"({"Name":"Zoë","StarStatus":"1|||||||||","Level":1,"Score":2.5})");
        store.setValue({"Player", "id1", "Raw"}, std::string("\xff\xfe not UTF-8", 13));
        store.setValue({"Player", "id1", "Gone"}, 1);
        store.setValue({"Player", "id1", "Gone"}, nullptr);
        store.setValue({"Big"}, std::int64_t{9007199254740993LL});
        expected = store.read({});
    }  // closing saves what is pending
    EmbeddedTreeStore reopened(file, log);
    EXPECT_EQ(reopened.read({}), expected);
    EXPECT_TRUE(reopened.read({"Leaders"}).isList());
    EXPECT_EQ(reopened.read({"Player", "id1", "Raw"}).text(), std::string("\xff\xfe not UTF-8", 13));
    EXPECT_FALSE(log.contains("[error]"));
}

TEST(EmbeddedTreeDurability, JournalIsFoldedIntoASnapshotAsItGrows) {
    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    auto file = folder.path() / "tree.dat";
    EmbeddedTreeStore::Options options;
    options.journalBytesBeforeSnapshot = 2048;
    {
        EmbeddedTreeStore store(file, log, options);
        for (int i = 0; i < 500; ++i) {
            store.setValue({"LeaderBoard", "NoTimeLimitMode", "p" + std::to_string(i % 50), "Score"}, i);
            if (i % 10 == 0) store.flush();  // several batches, so several chances to fold
        }
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(fs::exists(file));
        EXPECT_LT(fs::file_size(file.string() + ".journal"), 2 * options.journalBytesBeforeSnapshot + 4096);
    }
    EmbeddedTreeStore reopened(file, log, options);
    for (int p = 0; p < 50; ++p)
        EXPECT_EQ(reopened.read({"LeaderBoard", "NoTimeLimitMode", "p" + std::to_string(p), "Score"}),
                  TreeValue(450 + p));
    EXPECT_FALSE(log.contains("[error]"));
}

// A child process writes as fast as it can and reports each write it issued ("w index
// sequence") and each sequence acknowledged as saved ("d sequence"); it is killed at a
// random moment, and the reopened store must hold every acknowledged write. The journal is
// folded often, so kills also land while snapshots are being replaced.
TEST(EmbeddedTreeDurability, KillAtAnyMomentKeepsEveryAcknowledgedWrite) {
    testsupport::TempFolder folder{"tree"};
    auto file = folder.path() / "tree.dat";
    std::mt19937 random(20240611);
    std::map<std::string, int> acknowledged;  // node key -> value, across all rounds
    int roundsWithAcks = 0;

    for (int round = 0; round < 30; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            int out = pipeFds[1];
            auto say = [out](const std::string& line) { (void)!::write(out, line.data(), line.size()); };
            engine::Log childLog;
            EmbeddedTreeStore::Options options;
            options.journalBytesBeforeSnapshot = 4096;
            EmbeddedTreeStore store(file, childLog, options);
            store.setDurableObserver([&](std::uint64_t sequence) { say("d " + std::to_string(sequence) + "\n"); });
            for (int i = 0; i < 20000; ++i) {
                auto sequence = store.setValue({"kill", "r" + std::to_string(round), "w" + std::to_string(i)}, i);
                store.setValue({"counter"}, i);  // rewrites of one node, folded away by snapshots
                say("w " + std::to_string(i) + " " + std::to_string(sequence) + "\n");
                if (i % 16 == 15) ::usleep(300);
            }
            ::_exit(0);  // never back into the test framework
        }
        ::close(pipeFds[1]);

        // Read the reports until the chosen moment, then kill without warning. A quarter of
        // the rounds die while the store opens; the rest a random while after the first
        // acknowledgement, however slow this build is.
        std::string reports;
        bool early = round % 4 == 0;
        auto randomDelay = [&](int maxMicroseconds) {
            return std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicroseconds)(random));
        };
        auto start = std::chrono::steady_clock::now();
        auto killAt = early ? start + randomDelay(10000) : start + std::chrono::seconds(5);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < killAt) {
            pollfd poll{pipeFds[0], POLLIN, 0};
            if (::poll(&poll, 1, 1) > 0) {
                ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
                if (got <= 0) break;
                bool firstAck = reports.find("d ") == std::string::npos;
                reports.append(buffer, static_cast<std::size_t>(got));
                if (!early && firstAck && reports.find("d ") != std::string::npos)
                    killAt = std::chrono::steady_clock::now() + randomDelay(40000);
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            reports.append(buffer, static_cast<std::size_t>(got));
        ::close(pipeFds[0]);

        std::uint64_t durable = 0;
        std::vector<std::pair<int, std::uint64_t>> issued;
        std::istringstream lines(reports);
        for (std::string kind; lines >> kind;) {
            if (kind == "d") {
                std::uint64_t sequence = 0;
                lines >> sequence;
                durable = std::max(durable, sequence);
            } else {
                int index = 0;
                std::uint64_t sequence = 0;
                lines >> index >> sequence;
                issued.emplace_back(index, sequence);
            }
        }
        for (auto [index, sequence] : issued)
            if (sequence <= durable) acknowledged["r" + std::to_string(round) + "/w" + std::to_string(index)] = index;
        if (durable > 0) ++roundsWithAcks;

        engine::Log log;
        EmbeddedTreeStore reopened(file, log);
        ASSERT_TRUE(reopened.persistent()) << "round " << round;
        for (const auto& [key, value] : acknowledged) {
            auto slash = key.find('/');
            ASSERT_EQ(reopened.read({"kill", key.substr(0, slash), key.substr(slash + 1)}), TreeValue(value))
                << "round " << round << " lost the acknowledged write " << key;
        }
        EXPECT_FALSE(log.contains("[error]")) << "round " << round << ": " << ::testing::PrintToString(log.lines());
    }
    EXPECT_GE(roundsWithAcks, 20) << "too few rounds got as far as a saved write to prove anything";
    EXPECT_EQ(countSetAside(folder.path()), 0);
}

TEST(EmbeddedTreeDurability, DamagedFilesAreSetAsideAndWhatCanBeKeptIsKept) {
    struct Case {
        const char* what;
        // `firstRecord`: where the journal's first write starts, after the record naming its snapshot.
        std::function<void(const fs::path& snapshot, const fs::path& journal, std::size_t firstRecord)> damage;
        std::vector<int> kept;  // which of the writes w0..w3 survive
        const char* logged;
        int setAside;
    };
    // Each write's record in the journal is the same size, so record k starts at a known offset.
    const Case cases[] = {
        {"unfinished last record",
         [](const fs::path&, const fs::path& journal, std::size_t) {
             fs::resize_file(journal, fs::file_size(journal) - 3);
         },
         {0, 1, 2, 10},
         "unfinished",
         0},
        {"zeros after the last record (power loss)",
         [](const fs::path&, const fs::path& journal, std::size_t) {
             auto bytes = readBytes(journal);
             bytes.resize(bytes.size() + 512, 0);
             writeBytes(journal, bytes);
         },
         {0, 1, 2, 3, 10},
         "unfinished",
         0},
        {"a damaged record inside the journal",
         [](const fs::path&, const fs::path& journal, std::size_t firstRecord) {
             auto bytes = readBytes(journal);
             std::size_t record = (bytes.size() - firstRecord) / 4;
             bytes[firstRecord + record + record / 2] ^= 0x40;  // inside the second record
             writeBytes(journal, bytes);
         },
         {0, 10},
         "damaged",
         1},
        {"a journal that is not ours",
         [](const fs::path&, const fs::path& journal, std::size_t) {
             writeBytes(journal, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
         },
         {10},
         "not one of ours",
         1},
        {"a damaged snapshot",
         [](const fs::path& snapshot, const fs::path&, std::size_t) {
             auto bytes = readBytes(snapshot);
             bytes[bytes.size() / 2] ^= 0x01;
             writeBytes(snapshot, bytes);
         },
         {},
         "damaged tree aside",
         2},
        {"a snapshot that is not ours",
         [](const fs::path& snapshot, const fs::path&, std::size_t) {
             writeBytes(snapshot, {'{', '}'});
         },
         {},
         "damaged tree aside",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder{"tree"};
        auto file = folder.path() / "tree.dat";
        auto journal = fs::path(file.string() + ".journal");
        engine::Log setupLog;
        {
            // A snapshot with w10, then a journal of four same-sized writes after it.
            EmbeddedTreeStore::Options options;
            options.journalBytesBeforeSnapshot = 0;
            EmbeddedTreeStore store(file, setupLog, options);
            store.setValue({"w10"}, 10);
            ASSERT_TRUE(store.flush());
        }
        const std::size_t firstRecord = fs::file_size(journal);
        {
            EmbeddedTreeStore store(file, setupLog);
            for (int i = 0; i < 4; ++i) {
                store.setValue({"w" + std::to_string(i)}, 100 + i);
                ASSERT_TRUE(store.flush());
            }
        }
        c.damage(file, journal, firstRecord);

        engine::Log log;
        std::vector<int> kept;
        {
            EmbeddedTreeStore store(file, log);
            EXPECT_TRUE(store.persistent());
            for (int i : {0, 1, 2, 3, 10}) {
                auto value = store.read({"w" + std::to_string(i)});
                if (!value.isNull()) kept.push_back(i);
            }
            EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
            store.setValue({"after"}, 1);  // the store goes on working and saving
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(countSetAside(folder.path()), c.setAside);

        engine::Log again;
        EmbeddedTreeStore reopened(file, again);
        EXPECT_EQ(reopened.read({"after"}), TreeValue(1));
        EXPECT_FALSE(again.contains("[error]")) << "the damage was dealt with once";
        EXPECT_FALSE(again.contains("unfinished"));
    }
}

// The journal holds only the writes made after its snapshot, so it names the snapshot it
// continues. Without that snapshot, or beside another one, its writes would stand on a tree
// they were never made on: both are set aside, the tree starts empty, and the log says why.
// A journal that is missing or empty beside its snapshot has lost its writes: the log says so.
TEST(EmbeddedTreeDurability, AJournalBesideAMissingOrOtherSnapshotIsSetAsideWithIt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& snapshot, const fs::path& journal, const fs::path& other)> change;
        std::vector<int> kept;  // which of w0, w1 (journal) and w10 (snapshot) are read back
        const char* logged;
        int setAside;
    };
    const Case cases[] = {
        {"the snapshot is gone",
         [](const fs::path& snapshot, const fs::path&, const fs::path&) { fs::remove(snapshot); },
         {},
         "continues a saved tree that is not there",
         1},
        {"another tree's snapshot in its place",
         [](const fs::path& snapshot, const fs::path&, const fs::path& other) {
             fs::copy_file(other, snapshot, fs::copy_options::overwrite_existing);
         },
         {},
         "continues a saved tree that is not there",
         2},
        {"the journal is gone",
         [](const fs::path&, const fs::path& journal, const fs::path&) { fs::remove(journal); },
         {10},
         "the journal of the saved tree",
         0},
        {"the journal is empty",
         [](const fs::path&, const fs::path& journal, const fs::path&) { fs::resize_file(journal, 0); },
         {10},
         "the journal of the saved tree",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder{"tree"};
        const auto file = folder.path() / "tree.dat";
        const auto journal = fs::path(file.string() + ".journal");
        const auto other = folder.path() / "other" / "tree.dat";
        engine::Log setupLog;
        EmbeddedTreeStore::Options snapshotEachFlush;
        snapshotEachFlush.journalBytesBeforeSnapshot = 0;
        for (const fs::path& each : {file, other}) {
            EmbeddedTreeStore store(each, setupLog, snapshotEachFlush);
            store.setValue({"w10"}, 10);
            ASSERT_TRUE(store.flush());
        }
        {
            EmbeddedTreeStore store(file, setupLog);
            store.setValue({"w0"}, 100);
            store.setValue({"w1"}, 101);
            ASSERT_TRUE(store.flush());
        }
        c.change(file, journal, other);

        engine::Log log;
        std::vector<int> kept;
        {
            EmbeddedTreeStore store(file, log);
            for (int i : {0, 1, 10})
                if (!store.read({"w" + std::to_string(i)}).isNull()) kept.push_back(i);
            EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
            store.setValue({"after"}, 1);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(countSetAside(folder.path()), c.setAside);

        engine::Log again;
        EmbeddedTreeStore reopened(file, again);
        EXPECT_EQ(reopened.read({"after"}), TreeValue(1));
        EXPECT_FALSE(again.contains("saved tree")) << "told once: " << ::testing::PrintToString(again.lines());
    }
}

// A kill between a new snapshot and the journal's reset leaves the journal of the snapshot
// before: the new snapshot already holds all of it, so nothing is set aside.
TEST(EmbeddedTreeDurability, AJournalAlreadyFoldedIntoTheNextSnapshotIsNoMismatch) {
    testsupport::TempFolder folder{"tree"};
    const auto file = folder.path() / "tree.dat";
    const auto journal = fs::path(file.string() + ".journal");
    engine::Log log;
    {
        EmbeddedTreeStore store(file, log);
        store.setValue({"w0"}, 100);
        ASSERT_TRUE(store.flush());
    }
    const auto before = readBytes(journal);
    {
        EmbeddedTreeStore::Options snapshotEachFlush;
        snapshotEachFlush.journalBytesBeforeSnapshot = 0;
        EmbeddedTreeStore store(file, log, snapshotEachFlush);
        store.setValue({"w1"}, 101);
        ASSERT_TRUE(store.flush());
    }
    writeBytes(journal, before);
    EmbeddedTreeStore reopened(file, log);
    EXPECT_EQ(reopened.read({"w0"}), TreeValue(100));
    EXPECT_EQ(reopened.read({"w1"}), TreeValue(101));
    EXPECT_EQ(countSetAside(folder.path()), 0);
    EXPECT_FALSE(log.contains("[error]")) << ::testing::PrintToString(log.lines());
}

TEST(EmbeddedTreeDurability, OneStorePerFile) {
    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    auto file = folder.path() / "tree.dat";
    auto first = EmbeddedTreeStore::shared(file, log);
    auto second = EmbeddedTreeStore::shared(folder.path() / "." / "tree.dat", log);
    EXPECT_EQ(first, second);

    // A second store on the same files (here: in this process; in practice another process)
    // keeps its changes in memory rather than interleave its saves with the first one's.
    EmbeddedTreeStore intruder(file, log);
    EXPECT_FALSE(intruder.persistent());
    EXPECT_TRUE(log.contains("memory only"));
    EXPECT_TRUE(intruder.flush());
}

}  // namespace
