#pragma once
// Answers in the server's one shape: JSON bodies, and errors as {"error": "..."} whose text
// names what was wrong and never carries a token or a secret.

#include <nlohmann/json.hpp>
#include <string_view>

#include "server/http/HttpTypes.h"

namespace server::http {

/// A JSON answer to `request` (its HTTP version and keep-alive carried over).
Response jsonResponse(const Request& request, Status status, const nlohmann::json& body);
/// The same with the body already written as JSON text.
Response jsonTextResponse(const Request& request, Status status, std::string jsonText);
/// {"error": message} with the status given.
Response errorResponse(const Request& request, Status status, std::string_view message);

}  // namespace server::http
