#pragma once
// The networked tree's way to its server: one request at a time per caller, and event
// streams read until they end or the caller stops them (libcurl, blocking; called on the
// client's worker threads only). The ID token goes in an Authorization header, never in the
// address, so no address this class builds or logs carries a secret.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TreeHttpAnswer {
    /// 0 when the server could not be reached (then `transportError` says why).
    long status = 0;
    std::string body;
    std::optional<std::string> etag;
    std::string transportError;

    bool reached() const { return status != 0; }
    bool ok() const { return status >= 200 && status < 300; }
};

class TreeHttp {
public:
    /// Gives the current ID token ("" when signed out). Called on worker threads.
    using TokenSource = std::function<std::string()>;

    /// `base` is "http(s)://host:port" without a trailing slash.
    TreeHttp(std::string base, TokenSource token);

    /// `target` is the path and query ("/a/b.json?shallow=true"); `headers` as "Name: value".
    /// Gives up after `timeoutSeconds`. Any worker thread.
    TreeHttpAnswer request(const std::string& method, const std::string& target, const std::string* body = nullptr,
                           const std::vector<std::string>& headers = {}, long timeoutSeconds = 15) const;

    /// Opens an event stream at `target` and hands every received chunk to `onBytes` until
    /// the server ends it, the connection breaks, or `keepGoing` answers false (asked at
    /// least once a second). The answer's status is the stream's HTTP status; its body holds
    /// the body of a refusal. `onOpen` runs once the server answered 200.
    TreeHttpAnswer stream(const std::string& target, const std::function<void(std::string_view)>& onBytes,
                          const std::function<bool()>& keepGoing, const std::function<void()>& onOpen) const;

    const std::string& base() const { return base_; }

private:
    std::string base_;
    TokenSource token_;
};

}  // namespace platform
