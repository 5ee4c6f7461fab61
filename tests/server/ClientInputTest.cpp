// Whatever bytes a client sends, the answer is a 4xx that names the fault, never a 5xx: bodies
// are judged by their header before they are read, and a request framed two ways is refused.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;

namespace {

/// What the server answered to `bytes` sent as they are, read until it closed.
struct RawAnswer {
    int status = 0;
    std::string text;
};

RawAnswer exchange(unsigned short port, const std::string& bytes) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval wait{10, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    RawAnswer answer;
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "the server cannot be reached";
        close(socket);
        return answer;
    }
    EXPECT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    char chunk[4096];
    ssize_t got;
    // Until the whole answer came: a refusal made before the promised body came closes the
    // connection, other answers keep it.
    const auto whole = [&] {
        const auto end = answer.text.find("\r\n\r\n");
        const auto length = answer.text.find("Content-Length: ");
        return end != std::string::npos && length != std::string::npos && length < end &&
               answer.text.size() >= end + 4 + std::stoul(answer.text.substr(length + 16));
    };
    while (!whole() && (got = recv(socket, chunk, sizeof chunk, 0)) > 0)
        answer.text.append(chunk, static_cast<std::size_t>(got));
    close(socket);
    if (answer.text.starts_with("HTTP/1.1 ")) answer.status = std::stoi(answer.text.substr(9, 3));
    return answer;
}

struct Case {
    std::string what;
    std::string bytes;
    int status;
    std::string named;  // a part of the error text
};

// Sends every case, each answered as it expects, until the player beside them has made 40
// requests: most cases take a moment, and the player's figures want a few dozen.
PlayerFigures sendWhileAPlayerPlays(TestServer& server, const std::vector<Case>& cases, WellBehavedPlayer& player,
                                    const std::string& attack) {
    do {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            RawAnswer answer = exchange(server.server().port(), c.bytes);
            EXPECT_EQ(answer.status, c.status) << answer.text;
            EXPECT_NE(answer.text.find(c.named), std::string::npos) << answer.text;
        }
    } while (player.turns() < 40);
    return player.finish(attack);
}

TEST(ClientInput, MalformedRequestsAre4xxNamingTheFault) {
    testsupport::TempFolder keys("keys");
    server::app::ServerSettings settings;
    settings.keys = keys.path();
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");
    const std::string host = "Host: 127.0.0.1\r\n";
    const auto withBody = [&](const std::string& line, const std::string& body) {
        return line + " HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::vector<Case> cases = {
        {"a key that is not UTF-8", "GET /Player/%FF%FE.json HTTP/1.1\r\n" + host + "\r\n", 400, "UTF-8"},
        {"a cut UTF-8 sequence", "GET /Player/a%C3.json HTTP/1.1\r\n" + host + "\r\n", 400, "UTF-8"},
        {"an overlong slash", "GET /Player/%C0%AF.json HTTP/1.1\r\n" + host + "\r\n", 400, "UTF-8"},
        {"a surrogate", "GET /Player/%ED%A0%80.json HTTP/1.1\r\n" + host + "\r\n", 400, "UTF-8"},
        {"a body key that is not UTF-8", withBody("PUT /a.json", "{\"\xff\":1}"), 400, "JSON"},
        {"an update key that is not UTF-8", withBody("PATCH /a.json", "{\"b/\xc3\":1}"), 400, "JSON"},
        {"a text that is not UTF-8", withBody("PUT /a.json", "\"\xed\xa0\x80\""), 400, "JSON"},
        {"a query bound that is not UTF-8",
         "GET /a.json?orderBy=%22Score%22&startAt=%22%FF%22 HTTP/1.1\r\n" + host + "\r\n", 400, "startAt"},
        {"an order key that is not UTF-8", "GET /a.json?orderBy=%22%FF%22 HTTP/1.1\r\n" + host + "\r\n", 400,
         "orderBy"},
        {"both lengths: an unknown coding",
         "PUT /a.json HTTP/1.1\r\n" + host + "Content-Length: 1\r\nTransfer-Encoding: gzip\r\n\r\n1", 400,
         "Transfer-Encoding"},
        {"both lengths: chunked",
         "PUT /a.json HTTP/1.1\r\n" + host +
             "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n1\r\n0\r\n\r\n",
         400, ""},
        {"a coding other than chunked", "PUT /a.json HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n1", 400,
         "chunked"},
        {"two codings", "PUT /a.json HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n1", 400,
         "chunked"},
        {"two lengths that differ",
         "PUT /a.json HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n12", 400, "well-formed"},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400, "well-formed"},
        {"a bad chunk", "PUT /a.json HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n1\r\n0\r\n\r\n",
         400, "well-formed"},
        {"a body longer than the tree takes", "PUT /a.json HTTP/1.1\r\n" + host + "Content-Length: 104857600\r\n\r\n",
         413, "104857600"},
        {"a sign-in body longer than a sign-in takes",
         "POST /auth/v1/signIn HTTP/1.1\r\n" + host + "Content-Length: 1048576\r\n\r\n", 413, "1048576"},
    };
    const PlayerFigures pat = sendWhileAPlayerPlays(server, cases, *player, "malformed requests");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
    nlohmann::json tree = request("GET", server.url("/.json")).json();
    ASSERT_TRUE(tree.contains("Player")) << tree;
    tree["Player"].erase("pat");
    EXPECT_EQ(tree, nlohmann::json({{"Player", nlohmann::json::object()}})) << "a refused write reached the tree";
    EXPECT_EQ(request("GET", server.url("/metrics")).body.find("status=\"5"), std::string::npos);
}

// Behind rules where every write needs a sign-in, a write without a token, or with a refused
// one, is answered from its header: the server never waits for the 100 MB it promised.
TEST(ClientInput, AWriteIsRefusedFromItsHeaderBeforeItsBodyIsRead) {
    testsupport::TempFolder keys("keys");
    server::app::ServerSettings settings;
    settings.rules = LUMAPIP_SOURCE_DIR "/server/rules.json";
    settings.keys = keys.path();
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::vector<Case> cases = {
        {"chunked, no token", "PUT /Player/ann.json HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 401,
         "sign in"},
        {"chunked, a forged token",
         "PUT /Player/ann.json HTTP/1.1\r\n" + host +
             "Authorization: Bearer e30.e30.AAAA\r\nTransfer-Encoding: chunked\r\n\r\n",
         401, "refused"},
        {"a small length, no token",
         "PATCH /LeaderBoard/NoTimeLimitMode.json HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\n", 401, "sign in"},
    };
    const PlayerFigures pat = sendWhileAPlayerPlays(server, cases, *player, "writes promising bodies without a token");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

}  // namespace
