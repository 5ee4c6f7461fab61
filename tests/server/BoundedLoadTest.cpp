// What a crowd of clients that take and never give back can cost the server: connections past
// the cap wait and the idle ones make room, a stream whose client left is freed at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;

namespace {

int connectTo(unsigned short port) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
}

TEST(BoundedLoad, PastTheConnectionCapTheIdleMakeRoomAndTheServerSaysSoOnce) {
    server::app::ServerSettings settings;
    settings.maxConnections = 8;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(connectTo(server.server().port()));  // never a request
    for (int i = 0; i < 5; ++i) EXPECT_EQ(request("GET", server.url("/healthz")).status, 200);
    const auto lines = server.log().lines();
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("the most allowed") != std::string::npos;
    });
    EXPECT_GE(said, 1);
    EXPECT_LE(said, 10) << "logged once each time accepting stops, not at every retry";
    for (int socket : idle) close(socket);
}

TEST(BoundedLoad, AStreamWhoseClientLeftIsFreedAtOnce) {
    server::app::ServerSettings settings;
    settings.keepAliveSeconds = 600;  // no write would find the client gone
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    std::vector<int> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(connectTo(server.server().port()));
        const std::string open = "GET /Hot.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        ASSERT_EQ(send(clients.back(), open.data(), open.size(), 0), static_cast<ssize_t>(open.size()));
    }
    ASSERT_TRUE(eventually([&] { return metricOf(server, "lumapip_open_streams") == 10; }));
    for (int socket : clients) close(socket);
    EXPECT_TRUE(eventually([&] { return metricOf(server, "lumapip_open_streams") == 0; }, std::chrono::seconds(5)));
}

}  // namespace
