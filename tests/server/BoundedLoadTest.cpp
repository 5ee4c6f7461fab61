// What a crowd of clients that take and never give back can cost the server: connections past
// the cap wait and the idle ones make room, a stream whose client left is freed at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"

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
    testsupport::TempFolder keys("keys");
    settings.keys = keys.path();
    settings.maxConnections = 8;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(connectTo(server.server().port()));  // never a request
    for (int i = 0; i < 5; ++i) EXPECT_EQ(request("GET", server.url("/healthz")).status, 200);
    const auto lines = server.log().lines();
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("the most allowed") != std::string::npos;
    });
    EXPECT_GE(said, 1);
    EXPECT_LE(said, 10) << "logged once each time accepting stops, not at every retry";
    const PlayerFigures pat = player->finish("40 idle connections past a cap of 8");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
    for (int socket : idle) close(socket);
}

TEST(BoundedLoad, AStreamWhoseClientLeftIsFreedAtOnce) {
    server::app::ServerSettings settings;
    settings.keepAliveSeconds = 600;  // no write would find the client gone
    testsupport::TempFolder keys("keys");
    settings.keys = keys.path();
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");
    std::vector<int> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(connectTo(server.server().port()));
        const std::string open = "GET /Hot.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        ASSERT_EQ(send(clients.back(), open.data(), open.size(), 0), static_cast<ssize_t>(open.size()));
    }
    ASSERT_TRUE(eventually([&] { return metricOf(server, "lumapip_open_streams") == 10; }));
    for (int socket : clients) close(socket);
    EXPECT_TRUE(eventually([&] { return metricOf(server, "lumapip_open_streams") == 0; }, std::chrono::seconds(5)));
    const PlayerFigures pat = player->finish("10 streams whose clients left");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

// Out of file descriptors: the server's own limit is lowered under it (its connection cap,
// made from the limit it started with, is far off), so accepting fails with EMFILE. It waits
// instead of retrying at once, says so once each time, makes room from the idle connections,
// and answers a well-behaved client throughout.
TEST(BoundedLoad, OutOfFileDescriptorsTheServerWaitsSaysSoOnceAndAnswersWhatItCan) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens a pipe to check memory for its type checks: in a process
    // out of file descriptors it cannot, and reports the first check it makes as a fault.
    GTEST_SKIP() << "a sanitized server cannot run out of file descriptors and check itself";
#endif
    testsupport::TempFolder folder("emfile");
    const std::string log = (folder.path() / "server.log").string();
    testsupport::ServerProcess process(
        LUMAPIP_SERVER_EXECUTABLE, testsupport::PostgresCluster::shared().freshDatabase(),
        {"--log", log, "--keys", (folder.path() / "keys").string(), "--dev-identity-provider"});
    ASSERT_TRUE(process.start());
    // The player signs in as the game does, through the server's stand-in identity provider.
    const Answer provider = request("POST", process.base() + "/dev-idp/google/token",
                                    nlohmann::json{{"name", "Pat"}, {"email", "pat@example.com"}}.dump());
    const Answer signedIn =
        request("POST", process.base() + "/auth/v1/signIn",
                nlohmann::json{{"provider", "google"}, {"token", provider.json().value("token", "")}}.dump());
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    WellBehavedPlayer player(process.base(), "/Player/" + signedIn.json().value("uid", ""),
                             {"Authorization: Bearer " + signedIn.json().value("idToken", "")});
    const auto openFiles = [&] {
        const std::filesystem::path fds = "/proc/" + std::to_string(process.pid()) + "/fd";
        return std::distance(std::filesystem::directory_iterator(fds), std::filesystem::directory_iterator());
    };
    const rlimit few{static_cast<rlim_t>(openFiles() + 16), static_cast<rlim_t>(openFiles() + 16)};
    ASSERT_EQ(prlimit(process.pid(), RLIMIT_NOFILE, &few, nullptr), 0) << std::strerror(errno);

    const auto port = static_cast<unsigned short>(std::stoi(process.base().substr(process.base().rfind(':') + 1)));
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) idle.push_back(connectTo(port));  // never a request
    for (int i = 0; i < 5; ++i) EXPECT_EQ(request("GET", process.base() + "/healthz").status, 200);
    const auto cpu = [&] {
        std::ifstream stat("/proc/" + std::to_string(process.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::vector<std::string> field(13);
        for (auto& f : field) fields >> f;
        return static_cast<double>(std::stoll(field[11]) + std::stoll(field[12])) / sysconf(_SC_CLK_TCK);
    };
    const double before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::cout << "out of file descriptors with 200 idle connections: " << cpu() - before
              << " s of the server's CPU in 1 s" << std::endl;

    std::ifstream lines(log);
    int said = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("a connection cannot be accepted: Too many open files") != std::string::npos) ++said;
    EXPECT_GE(said, 1);
    EXPECT_LE(said, 20) << "logged once each time accepting stops, not at every retry";
    const PlayerFigures pat = player.finish("200 idle connections, out of file descriptors");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
    for (int socket : idle) close(socket);
    EXPECT_EQ(request("GET", process.base() + "/healthz").status, 200);
    process.stop();
}

}  // namespace
