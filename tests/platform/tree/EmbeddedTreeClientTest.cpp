// What only the embedded client has: refusals checked down to its store and the console,
// completions after the save, its lifetime, and the choice of client by address. The
// interface every client shares is tested in TreeInterfaceTest.

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/NetworkedTreeDatabase.h"
#include "platform/tree/OpenTreeDatabase.h"
#include "support/TempFolder.h"
#include "tests/platform/tree/TreeTestSupport.h"

using namespace platform;

namespace {

// Drives the embedded client through references and checks each outcome in three places: the
// callback, the log and the store's own JSON dump. Callbacks do not come straight from a request,
// so the tests call probe.settle(store) before they look at what arrived. The fixture's store and
// log are shared by the clients a test makes on them, which lets a test close a client and still
// inspect what it left behind. The factory test stands apart, with its own folder, log and queue.
class EmbeddedTreeClientTest : public treetest::EmbeddedTreeTest {
protected:
    ReadResult readOnce(const TreeRef& ref) {
        return treetest::readOnce(ref, probe, [&] { probe.settle(store); });
    }
};

TEST_F(EmbeddedTreeClientTest, KeysThatCouldAddressAnotherNodeAreRefused) {
    database.root().child("Player").child("victim").child("Score").setValue(5);
    // The log is emptied first, so the lines counted are the request's own. Exactly one is wanted:
    // a silent refusal fails, and so does one reported twice. The line must be there when the
    // request returns, before any settling, except for reads, which settle inside the request.
    auto refusedWithLogLine = [&](const std::function<void()>& request) {
        log.takeNew();
        request();
        auto lines = log.takeNew();
        return lines.size() == 1 && lines[0].find("refused") != std::string::npos;
    };
    // Values the tree cannot hold are refused the same way.
    EXPECT_TRUE(refusedWithLogLine([&] { database.root().child("Player").setRawJson(R"({"victim":)"); }));
    EXPECT_TRUE(refusedWithLogLine([&] { database.root().child("Player").child("victim").setValue(std::nan("")); }));
    EXPECT_EQ(store.dumpJson("/"), R"({"Player":{"victim":{"Score":5}}})");

    // The key "victim/Score" would reach the existing score if it were split at its slash, and an
    // empty key could be taken for the parent itself. The seeded 5 shows whether either happened.
    const std::string badKeys[] = {"", ".", "a.b", "a$b", "a#b", "a[0]", "a]", "victim/Score", "..", "x\ny", "\x7f"};
    for (const auto& bad : badKeys) {
        SCOPED_TRACE("key \"" + bad + "\"");
        auto player = database.root().child("Player");
        auto ref = player.child(bad);
        // Escaping keeps the JSON well formed for keys such as "x\ny", so a refusal below is about
        // the key and not about broken JSON.
        std::string escaped = nlohmann::json(bad).dump();  // the key as a JSON string

        // A bad key can come in by two ways, and both are tried: in the reference's path, and
        // inside a value written to the good node above it.
        EXPECT_TRUE(refusedWithLogLine([&] { ref.setValue(1); }));
        EXPECT_TRUE(refusedWithLogLine([&] { ref.setRawJson(R"({"Score":0})"); }));
        EXPECT_TRUE(refusedWithLogLine([&] { player.setValue(TreeValue::record({{bad, 1}})); }));
        EXPECT_TRUE(refusedWithLogLine([&] { player.setRawJson("{" + escaped + ":1}"); }));

        ReadResult read;
        EXPECT_TRUE(refusedWithLogLine([&] { read = readOnce(ref); }));
        EXPECT_TRUE(read.faulted);
        EXPECT_FALSE(read.completed);
        EXPECT_FALSE(read.error.empty());

        std::vector<ValueEvent> events;
        auto record = [&](const ValueEvent& e) {
            probe.expectDelivered();
            events.push_back(e);
        };
        // The first listener has the bad key in its path, the second only in its ordering. Both
        // handles live outside the request because the error events arrive later, at the settle.
        TreeListener onBadNode, onBadOrdering;
        EXPECT_TRUE(refusedWithLogLine([&] { onBadNode = ref.orderByChild("Score").addValueListener(record); }));
        EXPECT_TRUE(refusedWithLogLine([&] { onBadOrdering = player.orderByChild(bad).addValueListener(record); }));
        probe.settle(store);
        // One error event for each listener, no more. The assertion stops the test here if one is
        // absent, since both are indexed next.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].error.has_value());
        EXPECT_TRUE(events[1].error.has_value());

        // A refused transaction never runs its function but still completes, with an error and
        // nothing committed. The optional tells a completion that never came from one that
        // reported failure.
        bool functionCalled = false;
        std::optional<TransactionOutcome> outcome;
        EXPECT_TRUE(refusedWithLogLine([&] {
            ref.runTransaction(
                [&](MutableData&) {
                    functionCalled = true;
                    return TransactionStep::Success;
                },
                [&](const TransactionOutcome& o) { outcome = o; });
        }));
        probe.settle(store);
        EXPECT_FALSE(functionCalled);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->committed);
        EXPECT_TRUE(outcome->error.has_value());

        // The console takes slash paths, so there a slash separates keys; every other bad key
        // is refused there too.
        if (bad != "victim/Score") {
            std::string error;
            // With the empty key the path is "Player/", so a trailing slash counts as an empty key
            // and is refused, although "/" alone names the root.
            EXPECT_TRUE(refusedWithLogLine([&] { EXPECT_EQ(store.dumpJson("Player/" + bad, &error), ""); }));
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(refusedWithLogLine([&] { EXPECT_FALSE(store.setJsonAt("Player/" + bad, "1")); }));
            EXPECT_TRUE(refusedWithLogLine([&] { EXPECT_FALSE(store.setJsonAt("Player", "{" + escaped + ":1}")); }));
        }
        EXPECT_EQ(store.dumpJson("/"), R"({"Player":{"victim":{"Score":5}}})");
    }
}

// --- transactions --------------------------------------------------------------------------

TEST_F(EmbeddedTreeClientTest, TransactionCompletionFollowsTheSave) {
    // The sequence is read inside the completion itself. A completion that ran ahead of the save
    // would see a lower number than the one the store ends with.
    std::uint64_t durableAtCompletion = 0;
    database.reference("Leaders").runTransaction(
        [](MutableData& data) {
            data.setValue(1);
            return TransactionStep::Success;
        },
        [&](const TransactionOutcome&) { durableAtCompletion = store.durableSequence(); });
    probe.settle(store);
    EXPECT_GT(durableAtCompletion, 0u);
    EXPECT_EQ(durableAtCompletion, store.durableSequence());
}

// --- the client's lifetime and the factory -------------------------------------------------

TEST_F(EmbeddedTreeClientTest, ReferencesOutlivingTheirClientAreRefused) {
    // These are declared outside the block so that they outlive the client, its queue and its
    // pending calls.
    TreeRef kept;
    TreeListener listener;
    int calls = 0;
    {
        engine::MainThreadQueue otherQueue;
        EmbeddedTreeDatabase shortLived(store, otherQueue, log);
        kept = shortLived.reference("Leaders");
        listener = kept.orderByChild("score").addValueListener([&](const ValueEvent&) { ++calls; });
        kept.setValue(1);  // its listener call stays queued when the client goes
    }
    kept.setValue(2);
    // This callback is not called even with an error, unlike a read of a bad key, which reports
    // one: the count below must stay at 0.
    kept.getValueOnce([&](const ReadResult&) { ++calls; });
    listener.detach();
    probe.settle(store);
    EXPECT_EQ(calls, 0);
    // The 1 was written while the client was open and stays; the 2 came after it closed and never
    // reached the store.
    EXPECT_EQ(store.dumpJson("Leaders"), "1");
    EXPECT_TRUE(log.contains("closed"));
}

TEST(OpenTreeDatabase, TheAddressChoosesTheClientAndNoSecretReachesTheLog) {
    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    engine::MainThreadQueue queue;

    // The last two addresses are https but carry a token, in the query or before the host, and get
    // no networked client. The ftp one has no client of its own.
    const struct {
        const char* address;
        bool networked;
    } cases[] = {
        {"embedded:", false},
        {"http://127.0.0.1:9", true},
        {"https://127.0.0.1:9/", true},
        {"ftp://127.0.0.1/tree", false},
        {"https://example.invalid/?auth=SECRET", false},
        {"https://SECRET@example.invalid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto client = openTreeDatabase(c.address, folder.path(), queue, log);
        EXPECT_EQ(dynamic_cast<NetworkedTreeDatabase*>(client.get()) != nullptr, c.networked);
    }
    EXPECT_TRUE(log.contains("no client"));
    EXPECT_FALSE(log.contains("SECRET")) << "an address's token is not logged";

    // Every embedded one names the same data file, so they share one store.
    auto embedded = openTreeDatabase("embedded:", folder.path(), queue, log);
    // An address that no client fits still opens the embedded tree of the same folder, so this one
    // is a second client on the first one's store.
    auto other = openTreeDatabase("ftp://127.0.0.1/tree", folder.path(), queue, log);
    embedded->reference("Leaders").setValue(3);
    // Nothing is settled between the write and this read: a change made through one client is at
    // once visible through the other.
    EXPECT_EQ(other->dumpJson("Leaders"), "3");
    EXPECT_TRUE(other->setJsonAt("/Leaders", R"({"a":1})"));
    EXPECT_EQ(embedded->dumpJson(""), R"({"Leaders":{"a":1}})");
    // The write may be in the snapshot or still only in the journal, so either file will do.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / embeddedTreeFileName.data()) ||
                std::filesystem::exists(folder.path() / (std::string(embeddedTreeFileName) + ".journal")));
}

}  // namespace
