// Servers started beside a live one on the same database, while it takes writes from many
// clients: every start succeeds and no write is answered 5xx, because a start that finds the
// schema at its version takes no lock at all.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestKit.h"
#include "server/db/Migrations.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;

namespace {

TEST(SafeStart, TwentyStartsDuringWritesFromTwentyClientsAllSucceedAndNoWriteIs5xx) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    testsupport::TempFolder keys("keys");
    server::app::ServerSettings liveSettings;
    liveSettings.keys = keys.path();
    TestServer live(database, liveSettings);
    const auto player = playerBeside(live, "pat");
    std::atomic<bool> writing{true};
    std::atomic<int> writes{0}, failures{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < 20; ++client)
        clients.emplace_back([&, client] {
            for (int i = 0; writing; ++i) {
                const auto path = "/Load/c" + std::to_string(client) + "/k" + std::to_string(i % 5) + ".json";
                if (request("PUT", live.url(path), std::to_string(i)).status >= 500) ++failures;
                ++writes;
            }
        });

    std::atomic<int> started{0};
    std::vector<std::thread> starts;
    for (int start = 0; start < 20; ++start)
        starts.emplace_back([&] {
            try {
                server::app::ServerSettings settings;
                settings.threads = 1;
                settings.poolSize = 2;
                TestServer another(database, settings);
                if (request("PUT", another.url("/Started.json"), "true").status == 200) ++started;
            } catch (const std::exception& failure) {
                ADD_FAILURE() << "a start failed: " << failure.what();
            }
        });
    for (auto& start : starts) start.join();
    writing = false;
    for (auto& client : clients) client.join();

    const PlayerFigures pat = player->finish("20 starts beside 20 writing clients");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
    EXPECT_EQ(started, 20);
    EXPECT_EQ(failures, 0) << "of " << writes << " writes";
    EXPECT_GT(writes, 20);
}

// The schema's steps, counted by a table of the test's own: the first start runs them once,
// every later start finds the version and runs none, and a newer version runs only its own.
TEST(SafeStart, MigrationsRunOnceEachInVersionOrder) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    PGconn* connection = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    const std::vector<server::db::Migration> first = {
        {1, "a table", {"CREATE TABLE IF NOT EXISTS counted (step int)", "INSERT INTO counted VALUES (1)"}},
        {2, "a second step", {"INSERT INTO counted VALUES (2)"}},
    };
    auto second = first;
    second.push_back({3, "a third step", {"INSERT INTO counted VALUES (3)"}});
    auto steps = [&] {
        PGresult* rows = PQexec(connection, "SELECT string_agg(step::text, ',' ORDER BY step) FROM counted");
        std::string text = PQgetvalue(rows, 0, 0);
        PQclear(rows);
        return text;
    };

    EXPECT_EQ(server::db::migrate(connection, "test", first), 2);
    EXPECT_EQ(server::db::migrate(connection, "test", first), 0);
    EXPECT_EQ(steps(), "1,2");
    EXPECT_EQ(server::db::migrate(connection, "test", second), 1);
    EXPECT_EQ(steps(), "1,2,3");
    EXPECT_EQ(server::db::migrate(connection, "other", {}), 0);
    // A database newer than this server (a later one ran its migrations) is left as it is.
    EXPECT_EQ(server::db::migrate(connection, "test", first), 0);
    EXPECT_EQ(steps(), "1,2,3");
    PQfinish(connection);
}

}  // namespace
