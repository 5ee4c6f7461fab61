// Event streams: the first put, then a put or patch per change below the path, queries,
// keep-alives, and changes carried between two servers on one database.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Opens event streams, writes to the tree with ordinary requests and checks which events each
// stream receives. A reader gathers events while the test goes on, so a test first waits for the
// opening put, then writes, then waits for the events it expects. The helpers here drop
// keep-alives, which arrive by the clock and would upset counts and positions.
std::vector<std::string> namesOf(const std::vector<Event>& events) {
    std::vector<std::string> names;
    for (const auto& event : events)
        if (event.name != "keep-alive") names.push_back(event.name);
    return names;
}

// Takes the list by value and erases from that copy, so the caller's own list keeps its
// keep-alives.
std::vector<Event> withoutKeepAlives(std::vector<Event> events) {
    std::erase_if(events, [](const Event& event) { return event.name == "keep-alive"; });
    return events;
}

TEST(TreeStream, AStreamSeesTheValueThenEachChangeBelowIt) {
    server::app::ServerSettings settings;
    // A short pace, so that a keep-alive turns up within the time the test is ready to wait.
    settings.keepAliveSeconds = 0.2;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    ASSERT_EQ(request("PUT", server.url("/Player/abc.json"), R"({"Coins":1})").status, 200);

    EventReader stream(server.url("/Player/abc.json"));
    // The opening put must arrive before the first write; otherwise that write could already be
    // part of the opening value and bring no event of its own.
    ASSERT_GE(stream.waitFor(1).size(), 1u);
    ASSERT_EQ(request("PUT", server.url("/Player/abc/Coins.json"), "2").status, 200);
    ASSERT_EQ(request("PATCH", server.url("/Player/abc.json"), R"({"Boosts/x":true,"Coins":3})").status, 200);
    // A write above the stream arrives as the part that concerns it: a put at "/" with only abc's
    // new value. Boosts is gone because the PUT replaced all of /Player.
    ASSERT_EQ(request("PUT", server.url("/Player.json"), R"({"abc":{"Coins":4}})").status, 200);
    ASSERT_EQ(request("PUT", server.url("/Player/other.json"), R"({"Coins":9})").status, 200);  // not below: no event
    ASSERT_EQ(request("DELETE", server.url("/Player/abc.json")).status, 200);

    ASSERT_TRUE(eventually([&] { return withoutKeepAlives(stream.events()).size() >= 5; }));
    auto events = withoutKeepAlives(stream.events());
    const std::vector<Event> expected = {
        {"put", json::parse(R"({"path":"/","data":{"Coins":1}})")},
        {"put", json::parse(R"({"path":"/Coins","data":2})")},
        {"patch", json::parse(R"({"path":"/","data":{"Boosts/x":true,"Coins":3}})")},
        {"put", json::parse(R"({"path":"/","data":{"Coins":4}})")},
        {"put", json::parse(R"({"path":"/","data":null})")},
    };
    // Stops before the loop could index past the end. An event for the write to /Player/other
    // would also show, either as a sixth event or in the place of the DELETE's.
    ASSERT_EQ(events.size(), expected.size()) << namesOf(events).size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].name, expected[i].name) << i;
        EXPECT_EQ(events[i].data, expected[i].data) << i;
    }
    // Quiet streams are kept alive at the set pace.
    EXPECT_TRUE(eventually([&] {
        // Keeps one list for both iterators, as they must come from the same container.
        auto all = stream.events();
        return std::any_of(all.begin(), all.end(), [](const Event& event) { return event.name == "keep-alive"; });
    }));
}

TEST(TreeStream, EachStreamHearsTheWritesAtAboveAndBelowItsPlaceAndNoOthers) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    // Places whose paths begin alike ("abc", "abcd", "ab") without one being below the other.
    const struct {
        const char* place;
        // Events expected after the opening put. The Coins write reaches "/", "/Player",
        // "/Player/abc" and "/Player/abc/Coins", but not "/Player/abcd" or Gems.
        std::size_t changes;
    } streams[] = {
        {"/", 4},          {"/Player", 3}, {"/Player/abc", 1},     {"/Player/abc/Coins", 1}, {"/Player/abcd", 1},
        {"/Player/ab", 1}, {"/Other", 1},  {"/Player/abc/Gems", 0}};
    std::vector<std::unique_ptr<EventReader>> readers;
    for (const auto& each : streams) {
        // The root's place "/" becomes "/.json", the tree's own address for the root.
        readers.push_back(std::make_unique<EventReader>(server.url(std::string(each.place) + ".json")));
        ASSERT_GE(readers.back()->waitFor(1).size(), 1u) << each.place;
    }
    ASSERT_EQ(request("PUT", server.url("/Player/abc/Coins.json"), "2").status, 200);
    ASSERT_EQ(request("PUT", server.url("/Player/abcd.json"), R"({"x":1})").status, 200);
    // The PATCH is sent to /Player, above all the player streams, but changes only ab/y. So
    // /Player/ab hears it, while abc, abcd and Gems do not.
    ASSERT_EQ(request("PATCH", server.url("/Player.json"), R"({"ab/y":3})").status, 200);
    ASSERT_EQ(request("PUT", server.url("/Other.json"), "5").status, 200);
    // The root's stream hears every write, and each change reaches every stream it concerns
    // before the next change reaches any.
    ASSERT_TRUE(eventually([&] { return withoutKeepAlives(readers.front()->events()).size() == 1 + 4; }));
    // Each reader is still polled, since every stream has a connection of its own and may receive
    // its last event a little later than the root's.
    for (std::size_t i = 0; i < readers.size(); ++i)
        EXPECT_TRUE(eventually([&] {
            return withoutKeepAlives(readers[i]->events()).size() == 1 + streams[i].changes;
        })) << streams[i].place
            << " heard " << withoutKeepAlives(readers[i]->events()).size() - 1;
}

TEST(TreeStream, AQueryStreamSeesItsResultChange) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    ASSERT_EQ(request("PUT", server.url("/Board.json"), R"({"a":{"Score":1},"b":{"Score":5},"c":{"Score":3}})").status,
              200);
    // Two streams of one query: they share its answer to each change.
    EventReader stream(server.url(R"(/Board.json?orderBy="Score"&limitToLast=2)"));
    EventReader same(server.url(R"(/Board.json?orderBy="Score"&limitToLast=2)"));
    ASSERT_GE(stream.waitFor(1).size(), 1u);
    ASSERT_GE(same.waitFor(1).size(), 1u);
    EXPECT_EQ(stream.events()[0].data, json::parse(R"({"path":"/","data":{"b":{"Score":5},"c":{"Score":3}}})"));
    // With 0, a stays third behind b (5) and c (3), so the result is the same as before.
    ASSERT_EQ(request("PUT", server.url("/Board/a/Score.json"), "0").status, 200);  // outside the top two: no event
    // With 9, a comes first and c drops out, leaving a and b.
    ASSERT_EQ(request("PUT", server.url("/Board/a/Score.json"), "9").status, 200);
    for (EventReader* reader : {&stream, &same}) {
        auto events = withoutKeepAlives(reader->waitFor(2));
        ASSERT_EQ(events.size(), 2u);
        // The change comes as the whole new result at "/", not as the path that was written. Had
        // the score of 0 caused an event, it would stand here instead.
        EXPECT_EQ(events[1].data, json::parse(R"({"path":"/","data":{"a":{"Score":9},"b":{"Score":5}}})"));
    }
}

TEST(TreeStream, AWriteOnOneServerReachesAStreamOnAnother) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    TestServer writer(database);
    TestServer holder(database);
    EventReader stream(holder.url("/LeaderBoard.json"));
    ASSERT_GE(stream.waitFor(1).size(), 1u);
    // Only the writer gets this request; the holder can learn of it only through the database they
    // share.
    ASSERT_EQ(request("PUT", writer.url("/LeaderBoard/u1.json"), R"({"Score":12})").status, 200);
    auto events = withoutKeepAlives(stream.waitFor(2));
    ASSERT_EQ(events.size(), 2u);
    // The path is relative to the stream's place, so /LeaderBoard/u1 is told as /u1.
    EXPECT_EQ(events[1].data, json::parse(R"({"path":"/u1","data":{"Score":12}})"));
}

TEST(TreeStream, RefusedStreamsAreAnsweredWithAJsonError) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    EventReader badPath(server.url("/a$b.json"));
    // A refusal is an ordinary answer that ends, unlike an open stream, so the test waits for the
    // end before it reads the status.
    ASSERT_TRUE(badPath.waitForEnd());
    EXPECT_EQ(badPath.status(), 400);
    // A token nobody can check is refused, and never echoed.
    EventReader badToken(server.url("/a.json?auth=secret-token-value"));
    ASSERT_TRUE(badToken.waitForEnd());
    EXPECT_EQ(badToken.status(), 401);
    // The token is part of the request's target, so a log line that copied the target whole would
    // fail here.
    EXPECT_FALSE(server.log().contains("secret-token-value"));
}

}  // namespace
