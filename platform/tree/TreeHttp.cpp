/*
 * Runs blocking HTTP exchanges through libcurl, with a fresh easy handle for each one. Both
 * request and stream put a Transfer on their own stack and hand it to perform, which sets the
 * options, runs the exchange and turns the outcome into an answer. While curl_easy_perform runs,
 * libcurl calls back into takeHeader, takeBody and checkKeepGoing, and the Transfer is what they
 * share with perform. Its callback pointers are set for a stream and stay null for a plain
 * request, which decides whether chunks are handed on or gathered.
 */
#include "platform/tree/TreeHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

struct Transfer {
    std::string body;
    std::optional<std::string> etag;
    const std::function<void(std::string_view)>* onBytes = nullptr;
    const std::function<bool()>* keepGoing = nullptr;
    const std::function<void()>* onOpen = nullptr;
    CURL* curl = nullptr;
    // Set by the first chunk of a 200 stream; perform reads it to tell a stream that broke from
    // one that never opened.
    bool opened = false;
};

// Returning anything but size * count makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t takeBody(char* data, size_t size, size_t count, void* target) {
    auto& transfer = *static_cast<Transfer*>(target);
    const std::string_view bytes(data, size * count);
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // A stream refused with, say, 401 takes the other branch, so its body lands in the answer and
    // onBytes never sees it.
    if (transfer.onBytes && status == 200) {
        if (!transfer.opened && transfer.onOpen && *transfer.onOpen) (*transfer.onOpen)();
        transfer.opened = true;
        (*transfer.onBytes)(bytes);
        // Stopping from inside a chunk's handling ends the stream at once.
        if (transfer.keepGoing && *transfer.keepGoing && !(*transfer.keepGoing)()) return 0;
    } else if (transfer.body.size() < 64 * 1024 * 1024) {
        // The size is checked before the append, so the body may pass 64 MiB by up to one chunk.
        transfer.body.append(bytes);
    }
    return size * count;
}

// Receives one whole header line per call, line end included. Names are lowered first because HTTP
// header names ignore case; the value keeps its quotes, so a line ETag: "x" gives "x" with them.
size_t takeHeader(char* data, size_t size, size_t count, void* target) {
    std::string_view line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "etag") {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            static_cast<Transfer*>(target)->etag = std::string(value);
        }
    }
    return size * count;
}

// libcurl calls this about once a second even when no data arrives, so a silent stream can be
// stopped too. A 1 ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int checkKeepGoing(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(target);
    return transfer.keepGoing && *transfer.keepGoing && !(*transfer.keepGoing)() ? 1 : 0;
}

TreeHttpAnswer perform(const std::string& url, const std::string& method, const std::string* body,
                       std::vector<std::string> headers, const std::string& token, long timeoutSeconds,
                       Transfer& transfer) {
    TreeHttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.transportError = "the HTTP client could not start";
        return answer;
    }
    transfer.curl = curl;
    if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    // Certificates are always verified: the token travels on this connection.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body) {
        // libcurl keeps this pointer without copying, so the body must outlive the perform call;
        // the explicit size lets it hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, takeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Left unset for 0, which means no limit on the whole transfer; a stream relies on this.
    if (timeoutSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    if (transfer.keepGoing) {
        // The progress callback is off by default, and checkKeepGoing would not run without this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkKeepGoing);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // A stream that falls silent past two keep-alives is taken for a dead connection.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 75L);
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A stop by checkKeepGoing after the server answered counts as a normal end. A stop from
    // takeBody arrives as a write error and goes through the branch below, keeping its status
    // because the stream had opened.
    if (result == CURLE_OK || (result == CURLE_ABORTED_BY_CALLBACK && status != 0)) {
        answer.status = status;
    } else {
        answer.transportError = curl_easy_strerror(result);
        // A stream that was open and then broke still tells its caller it had been answered.
        if (transfer.opened) answer.status = status;
    }
    answer.body = std::move(transfer.body);
    answer.etag = std::move(transfer.etag);
    // The handle refers to this list, so it is freed only after the transfer has ended.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace

TreeHttp::TreeHttp(std::string base, TokenSource token) : base_(std::move(base)), token_(std::move(token)) {}

TreeHttpAnswer TreeHttp::request(const std::string& method, const std::string& target, const std::string* body,
                                 const std::vector<std::string>& headers, long timeoutSeconds) const {
    Transfer transfer;
    // The token is asked for anew on each call; without a source, or with an empty token, no
    // Authorization header is sent.
    return perform(base_ + target, method, body, headers, token_ ? token_() : std::string(), timeoutSeconds, transfer);
}

TreeHttpAnswer TreeHttp::stream(const std::string& target, const std::function<void(std::string_view)>& onBytes,
                                const std::function<bool()>& keepGoing, const std::function<void()>& onOpen) const {
    Transfer transfer;
    // Pointers to the caller's arguments are enough, since perform returns only after the last
    // callback.
    transfer.onBytes = &onBytes;
    transfer.keepGoing = &keepGoing;
    transfer.onOpen = &onOpen;
    return perform(base_ + target, "GET", nullptr, {"Accept: text/event-stream"}, token_ ? token_() : std::string(), 0,
                   transfer);
}

}  // namespace platform
