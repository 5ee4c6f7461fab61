// The server's file store and a small tree read beside nginx (Debian's) serving the same bytes,
// both measured by the same client, h2load over HTTP/1.1 keep-alive. scripts/bench.sh starts
// the nginx (LUMAPIP_BENCH_NGINX_PORT) over the server's own storage folder and a copy of the
// tree node; these benchmarks skip without it. Besides the time per request (from h2load's rate)
// each reports the serving processes' CPU per request (server_cpu_us_per_request; nginx: its
// master and workers, LUMAPIP_BENCH_NGINX_PID).
//
//   StorageFiles32/<clients>        the 32 tile pictures from /storage/, round robin, over 1
//                                   connection or 50; the time is per request
//   StorageFiles32Nginx/<clients>   nginx serving the same files
//   TreeSmallNodeRead/50            one small node (GET /<path>.json), 50 clients
//   TreeSmallNodeReadNginx/50       nginx serving the node's JSON as a static file

#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "HttpConnection.h"
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"

namespace {

constexpr const char* kBucket = "lumapip-pictures";
// The node nginx serves as /small.json holds these very bytes (scripts/bench.sh).
constexpr const char* kSmallNodePath = "/BenchSmallNode.json";
constexpr const char* kSmallNode = R"({"Name":"Player 1","Score":1234})";

unsigned nginxPort() {
    const char* port = std::getenv("LUMAPIP_BENCH_NGINX_PORT");
    return port ? static_cast<unsigned>(std::atoi(port)) : 0;
}

pid_t nginxPid() {
    const char* pid = std::getenv("LUMAPIP_BENCH_NGINX_PID");
    return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

/// User and system seconds of the process `pid` and of its children that still run (nginx's
/// workers); on a shared machine the servers' CPU per request is steadier than their rate.
double cpuSecondsOf(pid_t pid) {
    const auto ofStat = [](const std::string& path, pid_t* parent) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) return 0.0;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long long ppid = 0, skip = 0, user = 0, system = 0;
        fields >> state >> ppid;
        for (int i = 0; i < 9; ++i) fields >> skip;
        fields >> user >> system;
        if (parent) *parent = static_cast<pid_t>(ppid);
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    double total = ofStat("/proc/" + std::to_string(pid) + "/stat", nullptr);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t parent = 0;
        const double seconds = ofStat(entry.path().string() + "/stat", &parent);
        if (parent == pid) total += seconds;
    }
    return total;
}

unsigned portOf(const testsupport::ServerProcess& server) {
    const std::string base = server.base();
    return static_cast<unsigned>(std::stoul(base.substr(base.rfind(':') + 1)));
}

/// One server for every benchmark of this file, a request thread per core as deployed, serving
/// the storage folder beside its executable (the one nginx serves) and the small node.
struct StoreServer {
    std::unique_ptr<testsupport::ServerProcess> server;
    bool written = false;
    StoreServer() {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        server = std::make_unique<testsupport::ServerProcess>(
            LUMAPIP_SERVER_EXECUTABLE, testsupport::PostgresCluster::shared().freshDatabase(),
            std::vector<std::string>{"--threads", std::to_string(std::thread::hardware_concurrency())});
        if (!server->start()) {
            server.reset();
            return;
        }
        written = bench::HttpConnection(portOf(*server)).request("PUT", kSmallNodePath, kSmallNode).status == 200;
    }
};

StoreServer& storeServer() {
    static StoreServer server;
    return server;
}

struct LoadResult {
    double requestsPerSecond = 0;
    long succeeded = 0;
    std::string problem;
};

/// h2load over HTTP/1.1: `requests` in all, `clients` connections, the targets in turn.
LoadResult h2load(unsigned port, int clients, long requests, const std::vector<std::string>& targets) {
    std::string command = "h2load --h1 -c " + std::to_string(clients) + " -t " + std::to_string(std::min(clients, 4)) +
                          " -n " + std::to_string(requests);
    for (const auto& target : targets) command += " http://127.0.0.1:" + std::to_string(port) + target;
    command += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {0, 0, "h2load did not start"};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    LoadResult result;
    std::smatch found;
    if (std::regex_search(output, found, std::regex(R"(finished in [0-9.]+m?s, ([0-9.]+) req/s)")))
        result.requestsPerSecond = std::stod(found[1]);
    if (std::regex_search(output, found, std::regex(R"(([0-9]+) succeeded)"))) result.succeeded = std::stol(found[1]);
    if (std::regex_search(output, found, std::regex(R"(status codes: ([0-9]+) 2xx)")) &&
        std::stol(found[1]) != requests)
        result.problem = "not every answer was a 2xx";
    if (result.requestsPerSecond <= 0 || result.succeeded != requests)
        result.problem = "h2load did not finish every request: " + output.substr(0, 300);
    return result;
}

void serve(benchmark::State& state, unsigned port, pid_t serverPid, const std::vector<std::string>& targets) {
    const int clients = static_cast<int>(state.range(0));
    const long requests = clients == 1 ? 20000 : 200000;
    h2load(port, clients, requests / 10, targets);  // connections and caches warm
    double rate = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = serverPid ? cpuSecondsOf(serverPid) : 0;
        const LoadResult result = h2load(port, clients, requests, targets);
        if (!result.problem.empty()) return state.SkipWithError(result.problem.c_str());
        if (serverPid) cpu = (cpuSecondsOf(serverPid) - cpuBefore) / static_cast<double>(requests);
        rate = result.requestsPerSecond;
        state.SetIterationTime(1.0 / rate);  // per request
    }
    state.counters["requests_per_second"] = rate;
    if (serverPid) state.counters["server_cpu_us_per_request"] = cpu * 1e6;
}

std::vector<std::string> pictureTargets() {
    std::vector<std::string> targets;
    for (int i = 1; i <= 32; ++i)
        targets.push_back("/storage/" + std::string(kBucket) + "/Images/" + std::to_string(i) + ".png");
    return targets;
}

void StorageFiles32(benchmark::State& state) {
    if (!storeServer().server) return state.SkipWithError("lumapip-server did not start");
    serve(state, portOf(*storeServer().server), storeServer().server->pid(), pictureTargets());
}
BENCHMARK(StorageFiles32)->Arg(1)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void StorageFiles32Nginx(benchmark::State& state) {
    if (!nginxPort()) return state.SkipWithError("no nginx: set LUMAPIP_BENCH_NGINX_PORT (scripts/bench.sh does)");
    serve(state, nginxPort(), nginxPid(), pictureTargets());
}
BENCHMARK(StorageFiles32Nginx)->Arg(1)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void TreeSmallNodeRead(benchmark::State& state) {
    if (!storeServer().server) return state.SkipWithError("lumapip-server did not start");
    if (!storeServer().written) return state.SkipWithError("the small node was not written");
    serve(state, portOf(*storeServer().server), storeServer().server->pid(), {kSmallNodePath});
}
BENCHMARK(TreeSmallNodeRead)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void TreeSmallNodeReadNginx(benchmark::State& state) {
    if (!nginxPort()) return state.SkipWithError("no nginx: set LUMAPIP_BENCH_NGINX_PORT (scripts/bench.sh does)");
    serve(state, nginxPort(), nginxPid(), {"/small.json"});
}
BENCHMARK(TreeSmallNodeReadNginx)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
