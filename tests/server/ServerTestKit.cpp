/*
 * Runs a server inside the test process and talks to it over libcurl: by single blocking requests,
 * through an event stream read in the background, or as a player who keeps sending requests while
 * the test does something else. The stream and the player share one pattern: a thread does the
 * network work, a mutex guards the results the test reads, and an atomic flag tells the thread to
 * stop before it is joined. The server takes a free port, so addresses are asked of it once it has
 * started.
 */
#include "ServerTestKit.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "support/Percentile.h"

namespace servertest {

namespace {

// Curl ends the transfer with an error when the return differs from the bytes it offered, so the
// full count goes back.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Curl calls this once per complete header line. "ETag: abc\r\n" is stored as "etag" with "abc";
// the status line has no colon and is passed over. Only the first colon splits, and a name that
// comes twice keeps its last value.
size_t appendHeader(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(target))[name] = value;
    }
    return size * count;
}

// Null for no headers, which curl takes as none to add. Curl keeps the pointer, not a copy, so
// callers free the list after the transfer.
curl_slist* headerList(const std::vector<std::string>& headers) {
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    return list;
}

}  // namespace

Answer request(const std::string& method, const std::string& url, const std::string& body,
               const std::vector<std::string>& headers, const std::string& caFile) {
    Answer answer;
    CURL* curl = curl_easy_init();
    curl_slist* list = headerList(headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // POSTFIELDS makes curl send a body under the method named above. PUT and PATCH come here even
    // when it is empty, to send a body of length 0. Curl does not copy the bytes, so `body` must
    // last through the transfer.
    if (!body.empty() || method == "PUT" || method == "PATCH") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    EXPECT_EQ(result, CURLE_OK) << method << " " << url << ": " << curl_easy_strerror(result);
    return answer;
}

EventReader::EventReader(const std::string& url, const std::vector<std::string>& headers) {
    thread_ = std::thread([this, url, headers] {
        std::vector<std::string> all = headers;
        all.push_back("Accept: text/event-stream");
        CURL* curl = curl_easy_init();
        curl_slist* list = headerList(all);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* self) -> size_t {
                auto* reader = static_cast<EventReader*>(self);
                if (reader->stopping_) return 0;
                std::lock_guard lock(reader->mutex_);
                reader->buffer_.append(data, size * count);
                reader->parse();
                reader->changed_.notify_all();
                return size * count;
            });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        // The progress function runs only with NOPROGRESS off. It is what ends a quiet stream:
        // without data the write callback is not called, but this one is about once a second, so
        // the destructor's join can take that long.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<EventReader*>(self)->stopping_ ? 1 : 0;
            });
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Blocks for as long as the stream is open. A failed connection is not reported here; it
        // shows as an ended stream with status 0.
        curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(list);
        curl_easy_cleanup(curl);
        std::lock_guard lock(mutex_);
        // Set only now, so status() gives 0 while the stream still runs: wait for the end before
        // asking. One lock covers both fields, so whoever sees ended_ sees the status too.
        status_ = status;
        ended_ = true;
        changed_.notify_all();
    });
}

EventReader::~EventReader() {
    stopping_ = true;
    thread_.join();
}

// Needs mutex_ held. Chunks need not match events: "event: put\ndata: 1\n\neve" yields one event
// and leaves "eve" in the buffer until the next chunk.
void EventReader::parse() {
    std::size_t end;
    while ((end = buffer_.find("\n\n")) != std::string::npos) {
        std::string block = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        Event event;
        std::size_t start = 0;
        while (start < block.size()) {
            std::size_t lineEnd = block.find('\n', start);
            std::string line = block.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            // The cuts at 7 and 6 are the lengths of the prefixes. Data that is not JSON becomes a
            // discarded value, as an exception must not pass through curl's C code. Of several
            // data lines in a block the last one counts.
            if (line.starts_with("event: ")) event.name = line.substr(7);
            if (line.starts_with("data: ")) event.data = nlohmann::json::parse(line.substr(6), nullptr, false);
            if (lineEnd == std::string::npos) break;
            start = lineEnd + 1;
        }
        events_.push_back(std::move(event));
    }
}

std::vector<Event> EventReader::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // ended_ stops the wait early when no more events can come. After a timeout the result is
    // simply shorter than `count`, so callers check its size.
    changed_.wait_for(lock, timeout, [&] { return events_.size() >= count || ended_; });
    return events_;
}

bool EventReader::waitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

std::vector<Event> EventReader::events() {
    std::lock_guard lock(mutex_);
    return events_;
}

long EventReader::status() {
    std::lock_guard lock(mutex_);
    return status_;
}

TestServer::TestServer(const std::string& database, server::app::ServerSettings settings) {
    // Port 0 lets the system pick a free port, which url() reads back from the server.
    settings.port = 0;
    settings.address = "127.0.0.1";
    settings.postgres = database;
    if (settings.threads == 0) settings.threads = 4;
    if (settings.poolSize == 16) settings.poolSize = 8;
    https_ = !settings.tlsCert.empty();
    server_ = std::make_unique<server::app::Server>(settings, log_);
    // Wiring comes before start, so that no request meets a server without its services. If it
    // fails, the throw leaves the constructor and ~TestServer does not run, so stop() is not
    // called.
    auto problem = server::app::wireServices(*server_, settings, log_, services_);
    if (problem) throw std::runtime_error(*problem);
    server_->start();
}

TestServer::~TestServer() { server_->stop(); }

std::string TestServer::url(const std::string& path) const {
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server_->port()) + path;
}

// The thread starts during member initialisation, so thread_ must stay the last member: play uses
// the mutex, the figures and the flag right away.
WellBehavedPlayer::WellBehavedPlayer(std::string base, std::string record, std::vector<std::string> headers,
                                     int writeEvery)
    : thread_(&WellBehavedPlayer::play, this, std::move(base), std::move(record), std::move(headers), writeEvery) {}

// finish may have joined the thread already, and a second join would throw.
WellBehavedPlayer::~WellBehavedPlayer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void WellBehavedPlayer::play(std::string base, std::string record, std::vector<std::string> headers, int writeEvery) {
    // One handle for every request: curl keeps its connection open between them.
    CURL* curl = curl_easy_init();
    curl_slist* list = headerList(headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    const std::string readUrl = base + record + ".json";
    const std::string writeUrl = base + record + "/HintInAppStatus.json";
    for (long i = 0; !stopping_; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        // With writeEvery 4, turns 0, 4 and 8 write and those between read. It must not be 0.
        const bool write = i % writeEvery == 0;
        std::string body;
        const std::string value = std::to_string(i % 2);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (write) {
            curl_easy_setopt(curl, CURLOPT_URL, writeUrl.c_str());
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, value.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(value.size()));
        } else {
            curl_easy_setopt(curl, CURLOPT_URL, readUrl.c_str());
            // The handle keeps its options between turns: without these two lines a read after a
            // write would go out as a PUT again.
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        if (result == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        {
            std::lock_guard lock(mutex_);
            millis_.push_back(took);
            // A request without an answer has status 0 and so counts as failed too.
            if (status != 200) {
                if (failed_++ == 0)
                    firstFailure_ = std::string(write ? "PUT " : "GET ") + record + ": " +
                                    (result == CURLE_OK ? std::to_string(status) + " " + body
                                                        : std::string(curl_easy_strerror(result)));
            }
        }
        // Measured from the start of the turn: a request of 4 ms is followed by a pause of 11 ms,
        // one of 20 ms by none.
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(15));
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
}

std::size_t WellBehavedPlayer::turns() {
    std::lock_guard lock(mutex_);
    return millis_.size();
}

PlayerFigures WellBehavedPlayer::finish(const std::string& attack) {
    // However short the attack, the player has had a few turns in it.
    eventually([&] { return turns() >= 20; }, std::chrono::seconds(30));
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    PlayerFigures figures;
    // After the join no other thread writes the figures, so they are read without the lock.
    figures.requests = static_cast<long>(millis_.size());
    figures.failed = failed_;
    figures.firstFailure = firstFailure_;
    figures.p50Millis = testsupport::percentile(millis_, 0.5);
    figures.p99Millis = testsupport::percentile(millis_, 0.99);
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << "well-behaved client during " << attack << ": " << figures.requests
         << " requests, " << figures.failed << " failed, p50 " << figures.p50Millis << " ms, p99 " << figures.p99Millis
         << " ms";
    std::cout << line.str() << std::endl;
    return figures;
}

std::unique_ptr<WellBehavedPlayer> playerBeside(TestServer& server, const std::string& uid, int writeEvery) {
    const std::string token =
        server.services().auth->idTokens().issue({uid, uid, uid + "@example.com"}, std::chrono::system_clock::now());
    return std::make_unique<WellBehavedPlayer>(server.url(""), "/Player/" + uid,
                                               std::vector<std::string>{"Authorization: Bearer " + token}, writeEvery);
}

double metricOf(const TestServer& server, const std::string& name) {
    const std::string text = request("GET", server.url("/metrics")).body;
    // The newline keeps out longer names that end in this one, the space those that begin with it.
    // For "up" the number starts at `at` + 4: newline, two letters, space.
    const std::size_t at = text.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last look, as the condition may have come true during the final sleep; a timeout of 0
    // still checks once.
    return condition();
}

}  // namespace servertest
