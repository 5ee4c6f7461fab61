#pragma once
// A real lumapip-server in the test's own process, on an ephemeral 127.0.0.1 port over a
// fresh database of the test program's PostgreSQL cluster, and a plain HTTP client for it
// (libcurl): requests, and event streams read on a thread of their own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "server/app/Server.h"
#include "server/app/ServerServices.h"
#include "server/app/ServerSettings.h"

namespace servertest {

struct Answer {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    /// The body as JSON; discarded when it is not JSON.
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

/// One request; `headers` as "Name: value". Fails the test when the server cannot be reached.
Answer request(const std::string& method, const std::string& url, const std::string& body = {},
               const std::vector<std::string>& headers = {}, const std::string& caFile = {});

struct Event {
    std::string name;
    nlohmann::json data;
};

/// An event stream read in the background until the server ends it or the object goes.
class EventReader {
public:
    explicit EventReader(const std::string& url, const std::vector<std::string>& headers = {});
    ~EventReader();

    /// Waits until at least `count` events came (or the stream ended); all events so far.
    std::vector<Event> waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Waits until the server closed the stream.
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<Event> events();
    long status();

private:
    void parse();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;
    std::vector<Event> events_;
    bool ended_ = false;
    long status_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

/// A server of the test's own, with its rules, sign-in and file store wired as the executable
/// wires them. Settings are those given, with the port and database filled in.
class TestServer {
public:
    explicit TestServer(const std::string& database, server::app::ServerSettings settings = {});
    ~TestServer();

    std::string url(const std::string& path) const;
    server::app::Server& server() { return *server_; }
    server::app::ServerServices& services() { return services_; }
    engine::Log& log() { return log_; }

private:
    engine::Log log_;
    bool https_ = false;
    server::app::ServerServices services_;  // outlives the server that routes to it
    std::unique_ptr<server::app::Server> server_;
};

/// What a well-behaved player saw of the server while an attack went on.
struct PlayerFigures {
    long requests = 0;
    long failed = 0;           // refused, answered 5xx, or not answered at all
    std::string firstFailure;  // what the first failed request got
    double p50Millis = 0;
    double p99Millis = 0;
};

/// A signed-in player who keeps playing beside an attack: on a keep-alive connection of its
/// own it reads its record and writes into it every 15 ms (one request in `writeEvery` a write,
/// below the per-account write limit), until `finish`.
class WellBehavedPlayer {
public:
    /// `base` is the server's address ("http://127.0.0.1:PORT"), `record` the player's own place
    /// ("/Player/ann"), `headers` carry its token.
    WellBehavedPlayer(std::string base, std::string record, std::vector<std::string> headers, int writeEvery = 4);
    ~WellBehavedPlayer();

    /// How many requests it has made so far: an attack that is over sooner than a player's few
    /// turns is made again until they had them.
    std::size_t turns();
    /// Stops the player once it made a few requests at least, logs one line of its figures
    /// during `attack` and returns them.
    PlayerFigures finish(const std::string& attack);

private:
    void play(std::string base, std::string record, std::vector<std::string> headers, int writeEvery);

    std::mutex mutex_;
    std::vector<double> millis_;
    long failed_ = 0;
    std::string firstFailure_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

/// A player signed in to `server` as `uid` (its sign-in service must be on), playing beside
/// an attack on its own record.
std::unique_ptr<WellBehavedPlayer> playerBeside(TestServer& server, const std::string& uid, int writeEvery = 4);

/// The value of an unlabelled line of the server's /metrics ("name value"), -1 when absent.
double metricOf(const TestServer& server, const std::string& name);

/// Polls `condition` until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace servertest
