#pragma once
// What both web clients (libcurl on the desktop, the browser's fetch in the web build) ask
// of a URL before they fetch it: its scheme, whether a request may use it, and the form a
// log may show.

#include <string>
#include <string_view>
#include <vector>

#include "engine/WebRequest.h"

namespace engine {

/// The URL's scheme in lower case, "" when it has none (RFC 3986: a letter, then
/// letters, digits, "+", "-", ".", then ":").
std::string webUrlScheme(std::string_view url);

/// The URL as it may appear in a log: no user name or password, no query or fragment
/// (download links carry their access token in the query), quoted as outside text.
std::string webUrlForLog(std::string_view url);

/// The request's allowed schemes, in lower case, comma-separated; "file" left out unless
/// `withFile` (a redirect never leads to a local file).
std::string webUrlSchemeList(const std::vector<std::string>& schemes, bool withFile);

/// Why the request may not go out ("" when it may).
std::string webUrlRefusal(const WebRequest& request);

}  // namespace engine
