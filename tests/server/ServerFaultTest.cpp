// What the server does when things go wrong around it: its change feed cut, the
// database crashed, a client that stops reading, and a stop signal.

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "server/events/ChangeFeed.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Breaks one thing at a time around a server and checks what its clients see. Most tests run the
// server inside the test process and reach its change feed, log and metrics directly; the stop
// signal needs a process of its own, so that test starts the real executable. A stream's first
// event is the state at opening, so event counts here are one more than the changes made. Tests
// that cut or rely on the feed first wait until it is listening, or the fault would hit nothing.
int eventsNamed(const std::vector<Event>& events, const std::string& name) {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
}

// Asks the database on a connection of its own, past any server. A failed query, no rows and a
// null all come back as an empty string.
std::string sqlValue(const std::string& database, const std::string& sql) {
    PGconn* connection = PQconnectdb(database.c_str());
    PGresult* result = PQexec(connection, sql.c_str());
    std::string value =
        PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    // The value was copied into a string above, because PQgetvalue points into the result that
    // this frees.
    PQclear(result);
    PQfinish(connection);
    return value;
}

// Ends the walsender that reads the server's slot; "1" when there was one.
std::string cutFeed(const std::string& database, TestServer& server) {
    // Filtering by slot name leaves other servers' feeds on the same database alone. With no
    // active slot the count is "0", so callers can tell that nothing was cut.
    return sqlValue(database,
                    "SELECT count(pg_terminate_backend(active_pid))::text FROM pg_replication_slots "
                    "WHERE active AND slot_name = '" +
                        server.server().changeFeed().slot() + "'");
}

TEST(ServerFaults, ACutFeedCatchesUpWithEveryChangeOnce) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    TestServer server(database);
    EventReader stream(server.url("/Count.json"));
    ASSERT_EQ(stream.waitFor(1).size(), 1u);
    ASSERT_TRUE(eventually([&] { return server.server().changeFeed().listening(); }));

    ASSERT_EQ(cutFeed(database, server), "1");
    // Written while the feed is down or coming back: each must arrive once.
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(request("PUT", server.url("/Count/n" + std::to_string(i) + ".json"), std::to_string(i)).status, 200);
    // Six is the opening event and five changes, which leaves change i at index i.
    auto events = stream.waitFor(6);
    ASSERT_EQ(events.size(), 6u);
    // Proves the server really noticed the cut, so the changes did not simply arrive over an
    // unbroken feed.
    ASSERT_TRUE(eventually([&] { return server.log().contains("the change feed's connection dropped"); }));
    ASSERT_TRUE(eventually([&] { return server.server().changeFeed().listening(); }));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(events[i].data, json({{"path", "/n" + std::to_string(i)}, {"data", i}})) << i;
    // Nothing comes twice once the feed is back.
    ASSERT_EQ(request("PUT", server.url("/Count/n6.json"), "6").status, 200);
    events = stream.waitFor(7);
    // waitFor returns as soon as seven events are there; the pause gives a repeated one time to
    // show up as an eighth.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(stream.events().size(), 7u);
}

// While a server's feed is cut it hears of no change, so it must not answer a query from what
// it kept; once it has caught up, kept answers are given again.
TEST(ServerFaults, AKeptAnswerIsNotGivenWhileTheFeedIsCut) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    // Writes go through one server and queries through the other, so the reader can learn of a
    // change only from its feed or from the database.
    TestServer writer(database);
    TestServer reader(database);
    const std::string query = reader.url(R"(/Board.json?orderBy="Score"&limitToLast=1)");
    ASSERT_EQ(request("PUT", writer.url("/Board.json"), R"({"a":{"Score":1}})").status, 200);
    ASSERT_TRUE(eventually([&] { return reader.server().changeFeed().listening(); }));
    for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(request("GET", query).json(), json::parse(R"({"a":{"Score":1}})"));

    ASSERT_EQ(cutFeed(database, reader), "1");
    // Every score is a new highest, so each write changes the right answer: after score 2 the
    // query must give b2, and a kept answer would still give a.
    for (int score = 2; score <= 6; ++score) {
        ASSERT_EQ(request("PUT", writer.url("/Board/b" + std::to_string(score) + "/Score.json"), std::to_string(score))
                      .status,
                  200);
        EXPECT_EQ(request("GET", query).json(), json({{"b" + std::to_string(score), {{"Score", score}}}})) << score;
    }
    ASSERT_TRUE(eventually([&] { return reader.server().changeFeed().listening(); }));
    // Read only once the feed is back, so a later rise must come from an answer kept after
    // catching up. The first query may just fill the cache, hence the repeated asking.
    const double hits = metricOf(reader, "lumapip_query_cache_hits_total");
    EXPECT_TRUE(eventually([&] {
        EXPECT_EQ(request("GET", query).json(), json::parse(R"({"b6":{"Score":6}})"));
        return metricOf(reader, "lumapip_query_cache_hits_total") > hits;
    }));
}

TEST(ServerFaults, WhileTheDatabaseIsDownRequestsAre503AndAnsweredWritesSurvive) {
    auto& cluster = testsupport::PostgresCluster::shared();
    TestServer server(cluster.freshDatabase());
    // Answered 200 before the crash, so this value has to be there afterwards.
    ASSERT_EQ(request("PUT", server.url("/Player/p.json"), R"({"Coins":3})").status, 200);

    cluster.crash();
    for (const std::string target : {"/Player/p.json", "/healthz"}) {
        Answer answer = request("GET", server.url(target));
        EXPECT_EQ(answer.status, 503) << target;
        EXPECT_TRUE(answer.json().contains("error")) << answer.body;
    }
    // This write is refused, so it must leave no trace: the read after the restart still expects 3
    // coins, not 4.
    EXPECT_EQ(request("PUT", server.url("/Player/p/Coins.json"), "4").status, 503);

    cluster.start();
    // The same server object is used throughout; it has to find the database again without being
    // restarted.
    EXPECT_TRUE(eventually([&] { return request("GET", server.url("/healthz")).status == 200; }));
    EXPECT_EQ(request("GET", server.url("/Player/p.json")).json(), json::parse(R"({"Coins":3})"));
    // Streams work again once the listener is back.
    ASSERT_TRUE(eventually([&] { return server.server().changeFeed().listening(); }));
    EventReader stream(server.url("/Player/p.json"));
    ASSERT_EQ(stream.waitFor(1).size(), 1u);
    ASSERT_EQ(request("PUT", server.url("/Player/p/Coins.json"), "5").status, 200);
    EXPECT_EQ(stream.waitFor(2).size(), 2u);
}

// A client that opens a stream and never reads: its socket fills, its queue overflows, and
// it is cut with `cancel` while a reading client on the same place gets every change.
TEST(ServerFaults, AStuckClientIsCutWithCancelAndStallsNobody) {
    server::app::ServerSettings settings;
    // Room for a reading client that lags a little on a busy machine, far less than the stuck
    // one is sent.
    settings.streamQueueBytes = 1024 * 1024;
    // Longer than the test waits for the reading client, so the stuck one is cut for its full
    // queue and not for a slow write.
    settings.streamWriteTimeoutSeconds = 60;
    testsupport::TempFolder keys("keys");
    settings.keys = keys.path();
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");

    int stuck = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    // Set before connecting, so the small buffer already limits the window offered to the server
    // and its sends back up early.
    setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.server().port());
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(connect(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string open = "GET /Hot.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    ASSERT_EQ(send(stuck, open.data(), open.size(), 0), static_cast<ssize_t>(open.size()));
    // The stuck stream must be open before the writes begin, and counted before the second stream
    // makes the number 2.
    ASSERT_TRUE(eventually([&] {
        return request("GET", server.url("/metrics")).body.find("lumapip_open_streams 1") != std::string::npos;
    }));

    EventReader reading(server.url("/Hot.json"));
    ASSERT_EQ(reading.waitFor(1).size(), 1u);
    const std::string big = "\"" + std::string(64 * 1024, 'x') + "\"";
    constexpr int writes = 120;  // about 8 MB: more than the kernel's buffers hold
    // Each write has to succeed while the stuck client's queue fills; at 64 KiB apiece, about
    // sixteen fill its 1 MiB.
    for (int i = 0; i < writes; ++i)
        ASSERT_EQ(request("PUT", server.url("/Hot/k" + std::to_string(i) + ".json"), big).status, 200);
    EXPECT_EQ(reading.waitFor(writes + 1, std::chrono::seconds(30)).size(), static_cast<std::size_t>(writes + 1));

    // Only now is the stuck socket read. The loop drains what the kernel still held and ends when
    // the server has closed the connection.
    std::string received;
    char chunk[65536];
    ssize_t got;
    while ((got = recv(stuck, chunk, sizeof chunk, 0)) > 0) received.append(chunk, static_cast<std::size_t>(got));
    close(stuck);
    EXPECT_TRUE(received.ends_with("event: cancel\ndata: null\n\n"))
        << received.substr(received.size() > 200 ? received.size() - 200 : 0);
    // Fewer bytes than the 120 values alone take up (7,864,320) means the client was cut before
    // everything was sent.
    EXPECT_LT(received.size(), static_cast<std::size_t>(writes) * 64 * 1024);
    const PlayerFigures pat = player->finish("a stream that never reads");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

TEST(ServerFaults, SigtermCancelsStreamsAndExitsCleanly) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, since the port it picked can only be learned
    // from what it prints.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> arguments = {
        LUMAPIP_SERVER_EXECUTABLE, "--port", "0", "--threads", "2", "--postgres", database};
    std::vector<char*> argv;
    // These pointers reach into the strings of arguments, which must stay unchanged until the
    // spawn; the null pointer marks the end of the list.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that dies early ends the pipe and fgets returns
    // null instead of blocking forever.
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "lumapip-server listening on 127.0.0.1:%u", &port), 1) << line;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    ASSERT_EQ(request("PUT", base + "/Kept.json", "1").status, 200);
    EventReader stream(base + "/Kept.json");
    ASSERT_EQ(stream.waitFor(1).size(), 1u);
    // Sent only after the stream's opening event, so there is surely an open stream to cancel.
    kill(pid, SIGTERM);
    ASSERT_TRUE(stream.waitForEnd());
    EXPECT_EQ(eventsNamed(stream.events(), "cancel"), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells a normal exit with code 0 from being killed by the signal itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Closed after the child has exited, so nothing it prints while stopping meets a broken pipe.
    fclose(lines);
    // The server is gone by now, so the kept value is read from its table, where paths end in a
    // slash.
    EXPECT_EQ(sqlValue(database, "SELECT value::text FROM tree_nodes WHERE path = 'Kept/'"), "1");
}

TEST(ServerFaults, AnUnknownSettingIsRefusedNamingIt) {
    // The first case pairs a valid port with an unknown name: the port must still be 8080
    // afterwards, so a file is taken whole or not at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"port": 80, "colour": "blue"})", "\"colour\""},
        {R"({"port": "eighty"})", "\"port\""},
        {R"({"port": 70000})", "\"port\""},
        {R"([1])", "JSON object"},
        {R"({"keepAliveSeconds": -1})", "\"keepAliveSeconds\""},
    };
    for (const auto& [text, named] : cases) {
        server::app::ServerSettings settings;
        auto problem = server::app::readSettingsText(text, settings);
        ASSERT_TRUE(problem) << text;
        EXPECT_NE(problem->find(named), std::string::npos) << *problem;
        EXPECT_EQ(settings.port, 8080) << "a refused file changes nothing";
    }
    server::app::ServerSettings settings;
    // An empty answer means the text was accepted. Seconds may be fractions, and settings that are
    // not named need not be given.
    EXPECT_FALSE(server::app::readSettingsText(R"({"port": 9000, "keepAliveSeconds": 0.5})", settings));
    EXPECT_EQ(settings.port, 9000);
    EXPECT_EQ(settings.keepAliveSeconds, 0.5);
}

}  // namespace
