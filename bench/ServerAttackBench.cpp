// The shared server under clients that take and never give back, each with a well-behaved
// client beside them whose answers are timed. lumapip-server processes on 127.0.0.1 over a
// fresh database of the process's PostgreSQL cluster, stopped by their pids.
//
//   ServerStreamsThatNeverRead  2 000 event streams whose clients never read, on a place that
//                               takes 200 writes of 16 KB: the server's resident memory, and
//                               how many of them it cut with `cancel`
//   ServerIdleConnections       20 000 connections that never send a request: /healthz on a
//                               new connection, p50 and p99
//   ServerBodyWithoutToken      a write promising 100 MB with no token, behind the shipped
//                               rules, its body sent as fast as the socket takes it: what was
//                               sent before the answer came, by Content-Length and chunked
//   ServerHostileAccountFloods  behind the shipped rules, one signed-in account floods from 4
//                               connections with forged day's entries and writes past its
//                               limit; a well-behaved account beside it writes and reads its
//                               own record: its p50 and p99, and what the flood was answered

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "HttpConnection.h"
#include "ServerBenchKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"

namespace {

using bench::HttpConnection;
using bench::percentile;
using bench::portOf;
using bench::raiseFileLimit;
using bench::residentMegabytes;
using Clock = std::chrono::steady_clock;

std::unique_ptr<testsupport::ServerProcess> startServer(const std::vector<std::string>& options = {}) {
    raiseFileLimit();
    auto server = std::make_unique<testsupport::ServerProcess>(
        LUMAPIP_SERVER_EXECUTABLE, testsupport::PostgresCluster::shared().freshDatabase(), options);
    if (!server->start()) return nullptr;
    return server;
}

int connectTo(unsigned port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

void ServerStreamsThatNeverRead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto server = startServer();
    if (!server) return state.SkipWithError("lumapip-server did not start");
    const unsigned port = portOf(*server);
    for (auto _ : state) {
        const double before = residentMegabytes(server->pid());
        Sockets stuck;
        const std::string open = "GET /Hot.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = connectTo(port, 4096);
            if (fd < 0 || ::send(fd, open.data(), open.size(), MSG_NOSIGNAL) < 0)
                return state.SkipWithError("a stream could not be opened");
            stuck.fds.push_back(fd);
        }
        HttpConnection writer(port);
        const std::string big = "\"" + std::string(16 * 1024, 'x') + "\"";
        std::vector<double> millis;
        const auto began = Clock::now();
        for (int i = 0; i < 200; ++i) {
            const auto sent = Clock::now();
            if (writer.request("PUT", "/Hot/k" + std::to_string(i) + ".json", big).status != 200)
                return state.SkipWithError("a write was refused");
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the fan-out catches up
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        state.counters["rss_MB"] = residentMegabytes(server->pid());
        state.counters["rss_before_MB"] = before;
        state.counters["write_p50_ms"] = percentile(millis, 0.5);
        state.counters["write_p99_ms"] = percentile(millis, 0.99);
        HttpConnection metrics(port);
        const std::string text = metrics.request("GET", "/metrics").body;
        const auto at = text.find("\nlumapip_open_streams ");
        state.counters["streams_still_open"] = at == std::string::npos ? -1 : std::stod(text.substr(at + 22));
    }
}
BENCHMARK(ServerStreamsThatNeverRead)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ServerIdleConnections(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto server = startServer();
    if (!server) return state.SkipWithError("lumapip-server did not start");
    const unsigned port = portOf(*server);
    // Half the idle connections are held by a child process: one process's open-file limit
    // may not hold them all and leave room for the timed client.
    auto holdIdle = [port](std::size_t howMany, Sockets& idle) {
        for (std::size_t i = 0; i < howMany; ++i) {
            const int fd = connectTo(port);
            if (fd < 0) break;
            idle.fds.push_back(fd);
            // Below the listen backlog: let the server take them in.
            if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (auto _ : state) {
        const pid_t holder = fork();
        if (holder == 0) {
            Sockets idle;
            holdIdle(count / 2, idle);
            pause();
            _exit(0);
        }
        Sockets idle;
        holdIdle(count - count / 2, idle);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<double> millis;
        long failures = 0;
        const auto began = Clock::now();
        for (int i = 0; i < 50; ++i) {
            const auto sent = Clock::now();
            HttpConnection fresh(port);
            if (fresh.request("GET", "/healthz").status != 200) ++failures;
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        state.counters["idle_connections_here"] = static_cast<double>(idle.fds.size());
        state.counters["healthz_p50_ms"] = percentile(millis, 0.5);
        state.counters["healthz_p99_ms"] = percentile(millis, 0.99);
        state.counters["healthz_failed"] = static_cast<double>(failures);
        state.counters["rss_MB"] = residentMegabytes(server->pid());
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
}
BENCHMARK(ServerIdleConnections)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

/// Sends the header, then body bytes as fast as the socket takes them until the answer comes;
/// the body bytes the socket took before it, and the answer's status.
std::pair<std::size_t, int> sendUntilAnswered(unsigned port, const std::string& header, bool chunked) {
    const int fd = connectTo(port);
    if (fd < 0) return {0, 0};
    timeval wait{0, 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    timeval sendWait{0, 100000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendWait, sizeof sendWait);
    ::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    std::string chunk(64 * 1024, 'x');
    if (chunked) chunk = "10000\r\n" + chunk + "\r\n";
    std::size_t sent = 0;
    std::string answer;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    char buffer[4096];
    while (Clock::now() < deadline && sent < 100u * 1024 * 1024) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
            break;
        }
        if (got == 0) break;
        const ssize_t put = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (put > 0) sent += static_cast<std::size_t>(put);
    }
    ::close(fd);
    const int status = answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    return {sent, status};
}

void ServerBodyWithoutToken(benchmark::State& state) {
    auto server = startServer({"--rules", LUMAPIP_SOURCE_DIR "/server/rules.json"});
    if (!server) return state.SkipWithError("lumapip-server did not start");
    const unsigned port = portOf(*server);
    for (auto _ : state) {
        const auto began = Clock::now();
        const auto [byLength, lengthStatus] = sendUntilAnswered(
            port, "PUT /Player/p.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n", false);
        const auto [byChunks, chunkedStatus] = sendUntilAnswered(
            port, "PUT /Player/p.json HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", true);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        state.counters["length_sent_KB"] = static_cast<double>(byLength) / 1024;
        state.counters["length_status"] = lengthStatus;
        state.counters["chunked_sent_KB"] = static_cast<double>(byChunks) / 1024;
        state.counters["chunked_status"] = chunkedStatus;
    }
}
BENCHMARK(ServerBodyWithoutToken)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The uid and ID token of `name`, signed in through the development provider.
std::pair<std::string, std::string> signIn(unsigned port, const std::string& name) {
    HttpConnection connection(port);
    const auto provider =
        nlohmann::json::parse(connection
                                  .request("POST", "/dev-idp/google/token",
                                           nlohmann::json{{"name", name}, {"email", name + "@example.com"}}.dump())
                                  .body,
                              nullptr, false);
    if (!provider.is_object()) return {};
    const auto signedIn = nlohmann::json::parse(
        connection
            .request("POST", "/auth/v1/signIn",
                     nlohmann::json{{"provider", "google"}, {"token", provider.value("token", "")}}.dump())
            .body,
        nullptr, false);
    if (!signedIn.is_object()) return {};
    return {signedIn.value("uid", ""), signedIn.value("idToken", "")};
}

void ServerHostileAccountFloods(benchmark::State& state) {
    testsupport::TempFolder keys("bench-keys");
    auto server = startServer({"--rules", LUMAPIP_SOURCE_DIR "/server/rules.json", "--keys", keys.path().string(),
                               "--dev-identity-provider"});
    if (!server) return state.SkipWithError("lumapip-server did not start");
    const unsigned port = portOf(*server);
    const std::string hostile = signIn(port, "mallory").second;
    const auto [uid, player] = signIn(port, "ann");
    if (hostile.empty() || player.empty()) return state.SkipWithError("no ID token from the sign-in");
    const std::string record = "/Player/" + uid;
    for (auto _ : state) {
        std::atomic<bool> flooding{true};
        std::atomic<long> refused400{0}, refused429{0}, other{0};
        std::vector<std::thread> flood;
        // The flood ends however the well-behaved client's run ends.
        struct Stop {
            std::atomic<bool>& flooding;
            std::vector<std::thread>& threads;
            ~Stop() {
                flooding = false;
                for (auto& thread : threads) thread.join();
            }
        } stop{flooding, flood};
        for (int c = 0; c < 4; ++c)
            flood.emplace_back([&, c] {
                HttpConnection connection(port);
                const std::vector<std::string> as = {"Authorization: Bearer " + hostile};
                const std::string forged =
                    R"({"score":2147483647,"moves":1,"seconds":0,"presses":"0@0 1@1","name":"M","picture":""})";
                for (long i = 0; flooding; ++i) {
                    const auto answer =
                        c % 2 == 0 ? connection.request("PUT", "/Daily/2026-12-25/NoTimeLimit/x.json", forged, as)
                                   : connection.request("PUT", "/Load/k" + std::to_string(i % 50) + ".json",
                                                        std::to_string(i), as);
                    if (answer.status == 400)
                        ++refused400;
                    else if (answer.status == 429)
                        ++refused429;
                    else
                        ++other;
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood is under way
        HttpConnection own(port);
        const std::vector<std::string> as = {"Authorization: Bearer " + player};
        std::vector<double> millis;
        const auto began = Clock::now();
        // A player's pace: a request every 10 ms, a third of them writes (well within its limit).
        long refused = 0;
        for (int i = 0; i < 300; ++i) {
            const auto sent = Clock::now();
            const bool write = i % 3 == 0;
            const auto answer = write ? own.request("PUT", record + "/HintInAppStatus.json", "1", as)
                                      : own.request("GET", record + ".json", "", as);
            if (answer.status != 200) ++refused;
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            std::this_thread::sleep_until(sent + std::chrono::milliseconds(10));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
        state.counters["client_refused"] = static_cast<double>(refused);
        state.counters["client_p50_ms"] = percentile(millis, 0.5);
        state.counters["client_p99_ms"] = percentile(millis, 0.99);
        state.counters["flood_400"] = static_cast<double>(refused400);
        state.counters["flood_429"] = static_cast<double>(refused429);
        state.counters["flood_other"] = static_cast<double>(other);
    }
}
BENCHMARK(ServerHostileAccountFloods)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
