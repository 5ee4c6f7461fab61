// What only the networked client has: a server that goes away and comes back. Writes made
// while it is away are kept in the outbox, seen by this client at once, and reach the server
// in order once it is back, also after the client was closed and opened again; listeners
// reopen their streams and hear the changes made meanwhile.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tree/TreeOutbox.h"
#include "tests/platform/tree/TreeClientFixture.h"

using namespace platform;

namespace {

class NetworkedTreeClientTest : public treetest::TreeClientTest {
protected:
    void waitUntil(const std::function<bool()>& condition) {
        for (int round = 0; round < 1000 && !condition(); ++round) {
            probe.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(condition()) << "the condition never held";
    }
};

TEST_P(NetworkedTreeClientTest, WritesMadeWhileTheServerIsAwayReachItInOrderAfterARestart) {
#ifdef LUMAPIP_SERVER_EXECUTABLE
    server->kill();
    auto board = database->reference("LeaderBoard").child("NoTimeLimitMode");
    int durable = 0;
    board.child("ann").child("Score").setValue(10, [&](const std::optional<std::string>& error) {
        EXPECT_FALSE(error);
        ++durable;
    });
    board.child("ann").child("Score").setValue(25);
    board.child("bob").setRawJson(R"({"Score":7})");
    board.child("bob").setValue(nullptr);
    waitUntil([&] { return durable == 1 && !database->reachable(); });

    // The client reads its own writes while the server is away.
    std::optional<ReadResult> read;
    board.child("ann").child("Score").getValueOnce([&](const ReadResult& r) { read = r; });
    waitUntil([&] { return read.has_value(); });
    EXPECT_TRUE(read->completed);
    EXPECT_EQ(read->snapshot.asInt32(), 25);

    // Closed and opened again on the same outbox (a restart), then the server comes back.
    clients.clear();
    database.reset();
    ASSERT_TRUE(server->start());
    database = openClient(queue);
    settle();
    EXPECT_TRUE(database->reachable());
    EXPECT_EQ(storedJson("LeaderBoard"), R"({"NoTimeLimitMode":{"ann":{"Score":25}}})");
    EXPECT_TRUE(TreeOutbox(folder.path() / "outbox0.dat", log).pending().empty());
    EXPECT_TRUE(log.contains("cannot be reached"));
#endif
}

TEST_P(NetworkedTreeClientTest, ListenersHearTheChangesMadeWhileTheirServerWasAway) {
#ifdef LUMAPIP_SERVER_EXECUTABLE
    writeElsewhere("Leaders", R"({"a":1})");
    std::vector<std::string> heard;
    auto listener = database->reference("Leaders").orderByChild("score").addValueListener([&](const ValueEvent& event) {
        probe.expectDelivered();
        heard.push_back(event.error ? "error" : event.snapshot.value().toJsonText());
    });
    settle();
    ASSERT_EQ(heard, std::vector<std::string>{R"({"a":1})"});

    server->kill();
    waitUntil([&] { return !database->reachable(); });
    // Another server on the same database takes the clients (here on the same port).
    ASSERT_TRUE(server->start());
    writeElsewhere("Leaders/b", "2");
    waitUntil([&] { return heard.size() == 2; });
    EXPECT_EQ(heard.back(), R"({"a":1,"b":2})");
    EXPECT_TRUE(database->reachable());
#endif
}

INSTANTIATE_TEST_SUITE_P(Server, NetworkedTreeClientTest, ::testing::Values(treetest::TreeClient::Networked),
                         treetest::clientName);

}  // namespace
