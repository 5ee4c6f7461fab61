// 32 downloads of about 110 KB, the size of a photo-like tile picture, from a server on
// this machine and from file URLs: through WebClient (one after another as the picture
// download does it, and all at once), against the floor of a bare libcurl loop on one
// reused handle.

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/WebClient.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
constexpr int kFiles = 32;
// 110 * 1024 is 112640 bytes. bareGet accepts a download only at exactly this size, so every
// served file must have it.
constexpr std::size_t kFileBytes = 110 * 1024;

// Members are built in this order and destroyed in reverse: log must precede client, which is
// constructed from it, and the client is gone before the server it downloads from.
struct Fixture {
    engine::Log log;
    testsupport::LocalHttpServer server;
    engine::WebClient client{log};
    testsupport::TempFolder folder{"webbench"};
    std::vector<std::string> httpUrls;
    std::vector<std::string> fileUrls;

    Fixture() {
        // The fixed seed gives the same bytes in every run, so timings of different runs compare
        // like with like.
        std::mt19937 random(7);
        for (int n = 1; n <= kFiles; ++n) {
            Bytes bytes(kFileBytes);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            const std::string name = std::to_string(n) + ".png";
            server.serve("/Images/" + name, bytes);
            // The temporary stream closes at the end of this statement, so the file is complete on
            // disk before its URL is handed out.
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            httpUrls.push_back(server.url("/Images/" + name));
            fileUrls.push_back("file://" + (folder / name).string());
        }
    }
};

// Built on the first call and then shared. The benchmarks call it before their timed loop, so
// generating and writing the files is not measured.
Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void fetchOneAfterAnother(benchmark::State& state, const std::vector<std::string>& urls) {
    auto& client = fixture().client;
    for (auto _ : state) {
        for (const auto& url : urls) {
            auto request = client.get(url);
            // wait comes first: the error is only read once the request has finished within its 10
            // seconds.
            if (!request->wait(10s) || !request->error().empty()) state.SkipWithError("a download failed");
        }
    }
    // Items are files, so the reported rate is downloads per second: 10 iterations over 32 URLs
    // count as 320.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
}

void BM_WebClient32OneAfterAnother(benchmark::State& state) { fetchOneAfterAnother(state, fixture().httpUrls); }
// Wall-clock time, because the calling thread spends much of a download blocked in wait, which its
// CPU time would not show.
BENCHMARK(BM_WebClient32OneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebClient32FileUrlsOneAfterAnother(benchmark::State& state) { fetchOneAfterAnother(state, fixture().fileUrls); }
BENCHMARK(BM_WebClient32FileUrlsOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebClient32AllAtOnce(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::vector<std::shared_ptr<engine::WebRequest>> requests;
        // Every request is issued before the first wait, so they can overlap. The vector keeps
        // them alive until the pass ends.
        for (const auto& url : f.httpUrls) requests.push_back(f.client.get(url));
        // Waiting in issue order costs nothing extra: a request that finished early returns at
        // once, and the pass lasts as long as its slowest download.
        for (const auto& request : requests) {
            if (!request->wait(10s) || !request->error().empty()) state.SkipWithError("a download failed");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_WebClient32AllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl calls this repeatedly with pieces of one body, hence the append. Returning any number
// other than size * count would make it abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<Bytes*>(user);
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

bool bareGet(CURL* easy, const std::string& url, Bytes& body) {
    // Clearing keeps the capacity, so after the first download the equally large bodies that
    // follow need no reallocation.
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // CURLE_OK alone is not enough: without CURLOPT_FAILONERROR an HTTP error page also counts as
    // a successful transfer, and the size check catches it.
    return curl_easy_perform(easy) == CURLE_OK && body.size() == kFileBytes;
}

// The floor: no queue, no threads, one handle whose connection stays open.
void BM_BareCurl32ReusedHandle(benchmark::State& state) {
    auto& f = fixture();
    CURL* easy = curl_easy_init();
    Bytes body;
    for (auto _ : state) {
        for (const auto& url : f.httpUrls) {
            if (!bareGet(easy, url, body)) state.SkipWithError("a download failed");
        }
    }
    // Cleanup closes the handle's connections, so it has to stay outside the loop for the reuse to
    // be measured.
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_BareCurl32ReusedHandle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for the file URLs the local file store hands out.
void BM_BareCurl32FileUrlsReusedHandle(benchmark::State& state) {
    auto& f = fixture();
    CURL* easy = curl_easy_init();
    Bytes body;
    for (auto _ : state) {
        for (const auto& url : f.fileUrls) {
            if (!bareGet(easy, url, body)) state.SkipWithError("a read failed");
        }
    }
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_BareCurl32FileUrlsReusedHandle)->Unit(benchmark::kMillisecond)->UseRealTime();

// What keeping the handle saves: a new connection for every file.
void BM_BareCurl32NewHandleEach(benchmark::State& state) {
    auto& f = fixture();
    Bytes body;
    for (auto _ : state) {
        for (const auto& url : f.httpUrls) {
            // Creating and cleaning up the handle are both timed. The body buffer is still shared
            // across files, so its growth does not blur the comparison with the reused handle.
            CURL* easy = curl_easy_init();
            if (!bareGet(easy, url, body)) state.SkipWithError("a download failed");
            curl_easy_cleanup(easy);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_BareCurl32NewHandleEach)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
