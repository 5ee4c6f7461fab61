// Writes in parallel and the change feed: writes to different places do not wait for each
// other, overlapping ones do, and every server's streams get every write once, in the one
// commit order, through a cut feed and a restarted server.

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestKit.h"
#include "server/events/ChangeFeed.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;

namespace {

using namespace std::chrono_literals;

std::string sqlValue(PGconn* connection, const std::string& sql) {
    PGresult* result = PQexec(connection, sql.c_str());
    std::string value =
        PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    return value;
}

// A write to `place` ("Player/a/") under way on a connection of the test's own: its
// transaction holds the locks a server's write there holds, until it commits.
void holdAsAWriteAt(PGconn* connection, const std::string& place) {
    sqlValue(connection, "BEGIN");
    sqlValue(connection, "SELECT pg_advisory_xact_lock_shared(hashtextextended('', 0))");
    for (std::size_t slash = place.find('/'); slash + 1 < place.size(); slash = place.find('/', slash + 1))
        sqlValue(connection,
                 "SELECT pg_advisory_xact_lock_shared(hashtextextended('" + place.substr(0, slash + 1) + "', 0))");
    sqlValue(connection, "SELECT pg_advisory_xact_lock(hashtextextended('" + place + "', 0))");
}

TEST(ParallelWrites, AWriteWaitsOnlyForThoseAtAboveOrBelowItsPlace) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    TestServer server(database);
    PGconn* slow = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(slow), CONNECTION_OK);
    holdAsAWriteAt(slow, "Player/a/");

    struct Case {
        std::string target;
        bool waits;
    };
    const std::vector<Case> cases = {
        {"/Player/b/Coins.json", false}, {"/Player/ab.json", false},     {"/LeaderBoard/a.json", false},
        {"/Player/a.json", true},        {"/Player/a/Coins.json", true}, {"/Player.json", true},
    };
    auto write = [&](const Case& c) {
        return std::async(std::launch::async, [&] { return request("PUT", server.url(c.target), "1").status; });
    };
    // The others finish while the slow one holds its place. (Those that wait go last: a write
    // queued for a place above makes later ones below it queue behind it, the locks being fair.)
    std::vector<std::future<long>> waiting;
    for (const auto& c : cases) {
        if (c.waits) continue;
        auto free = write(c);
        EXPECT_EQ(free.wait_for(20s), std::future_status::ready) << c.target;
        EXPECT_EQ(free.get(), 200) << c.target;
    }
    for (const auto& c : cases)
        if (c.waits) waiting.push_back(write(c));
    for (auto& queued : waiting) EXPECT_EQ(queued.wait_for(300ms), std::future_status::timeout);
    sqlValue(slow, "COMMIT");
    for (auto& queued : waiting) EXPECT_EQ(queued.get(), 200);
    PQfinish(slow);
}

// Each write's (writer, count) as a stream told it, in the order told.
std::vector<std::pair<int, int>> writesTold(const std::vector<Event>& events) {
    std::vector<std::pair<int, int>> told;
    for (const auto& event : events) {
        if (event.name != "put" || event.data.at("path") == "/") continue;
        const std::string path = event.data.at("path");  // "/w3/n"
        told.emplace_back(std::stoi(path.substr(2, path.find('/', 1) - 2)), event.data.at("data").get<int>());
    }
    return told;
}

void writeFromEach(const std::vector<TestServer*>& servers, int writers, int first, int last) {
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back([&, writer] {
            for (int count = first; count <= last; ++count) {
                TestServer& through = *servers[static_cast<std::size_t>(writer + count) % servers.size()];
                const std::string place = "/Feed/w" + std::to_string(writer) + "/n.json";
                EXPECT_EQ(request("PUT", through.url(place), std::to_string(count)).status, 200);
            }
        });
    for (auto& thread : threads) thread.join();
}

TEST(ChangeFeed, EveryStreamGetsEveryWriteOnceInTheOneCommitOrder) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    auto a = std::make_unique<TestServer>(database);
    auto b = std::make_unique<TestServer>(database);
    auto c = std::make_unique<TestServer>(database);
    EventReader onA(a->url("/Feed.json"));
    EventReader onB(b->url("/Feed.json"));
    ASSERT_EQ(onA.waitFor(1).size(), 1u);
    ASSERT_EQ(onB.waitFor(1).size(), 1u);
    constexpr int writers = 6;

    // B's feed is cut while writes come through all three servers.
    std::thread cutter([&] {
        std::this_thread::sleep_for(100ms);
        PGconn* connection = PQconnectdb(database.c_str());
        sqlValue(connection, "SELECT pg_terminate_backend(active_pid) FROM pg_replication_slots WHERE slot_name = '" +
                                 b->server().changeFeed().slot() + "'");
        PQfinish(connection);
    });
    writeFromEach({a.get(), b.get(), c.get()}, writers, 1, 20);
    cutter.join();
    EXPECT_TRUE(eventually([&] { return b->log().contains("the change feed's connection dropped"); }));

    // C is restarted: its new stream starts from a fresh value and then hears every write.
    c.reset();
    c = std::make_unique<TestServer>(database);
    EventReader onC(c->url("/Feed.json"));
    ASSERT_EQ(onC.waitFor(1).size(), 1u);
    EXPECT_EQ(onC.events()[0].data.at("data").at("w0").at("n"), 20);
    writeFromEach({a.get(), b.get(), c.get()}, writers, 21, 30);

    const std::size_t all = 1 + writers * 30;
    const auto toldA = writesTold(onA.waitFor(all, 20s));
    const auto toldB = writesTold(onB.waitFor(all, 20s));
    const auto toldC = writesTold(onC.waitFor(1 + writers * 10, 20s));
    ASSERT_EQ(toldA.size(), static_cast<std::size_t>(writers * 30));
    // The same order on every server, each writer's counts once and rising.
    EXPECT_EQ(toldB, toldA);
    std::vector<int> lastCount(writers, 0);
    for (const auto& [writer, count] : toldA) {
        EXPECT_EQ(count, lastCount[static_cast<std::size_t>(writer)] + 1) << "writer " << writer;
        lastCount[static_cast<std::size_t>(writer)] = count;
    }
    std::vector<std::pair<int, int>> afterRestart;
    std::copy_if(toldA.begin(), toldA.end(), std::back_inserter(afterRestart),
                 [](const auto& told) { return told.second > 20; });
    EXPECT_EQ(toldC, afterRestart);
    // Nothing more comes.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(onA.events().size(), all);
    EXPECT_EQ(onB.events().size(), all);
}

}  // namespace
