// The networked tree's requests and event streams in the web build: the browser's fetch,
// waited for on the tree client's worker threads (a streamed fetch for the event streams).

#include "platform/tree/TreeHttp.h"

#include "engine/web/BrowserFetch.h"

namespace platform {

namespace {

TreeHttpAnswer answerOf(engine::web::FetchAnswer fetched, bool streamWasOpen) {
    TreeHttpAnswer answer;
    answer.body = std::move(fetched.body);
    if (!fetched.etag.empty()) answer.etag = std::move(fetched.etag);
    // A stream that was open and then broke still tells its caller it had been answered.
    if (fetched.error.empty() || fetched.error == "cancelled" || streamWasOpen) answer.status = fetched.status;
    if (!fetched.error.empty() && fetched.error != "cancelled") answer.transportError = std::move(fetched.error);
    return answer;
}

engine::web::FetchCall callOf(const std::string& url, const std::string& method, std::vector<std::string> headers,
                              const std::string& token, long timeoutSeconds) {
    engine::web::FetchCall call;
    call.method = method;
    call.url = url;
    call.headers = std::move(headers);
    if (!token.empty()) call.headers.push_back("Authorization: Bearer " + token);
    call.timeoutSeconds = static_cast<double>(timeoutSeconds);
    return call;
}

}  // namespace

TreeHttp::TreeHttp(std::string base, TokenSource token) : base_(std::move(base)), token_(std::move(token)) {}

TreeHttpAnswer TreeHttp::request(const std::string& method, const std::string& target, const std::string* body,
                                 const std::vector<std::string>& headers, long timeoutSeconds) const {
    auto call = callOf(base_ + target, method, headers, token_ ? token_() : std::string(), timeoutSeconds);
    if (body) call.body = *body;
    return answerOf(engine::web::fetchAndWait(std::move(call)), false);
}

TreeHttpAnswer TreeHttp::stream(const std::string& target, const std::function<void(std::string_view)>& onBytes,
                                const std::function<bool()>& keepGoing, const std::function<void()>& onOpen) const {
    bool opened = false;
    auto call = callOf(base_ + target, "GET", {"Accept: text/event-stream"}, token_ ? token_() : std::string(), 0);
    auto fetched = engine::web::fetchAndWait(std::move(call), onBytes, keepGoing, [&] {
        opened = true;
        if (onOpen) onOpen();
    });
    return answerOf(std::move(fetched), opened);
}

}  // namespace platform
