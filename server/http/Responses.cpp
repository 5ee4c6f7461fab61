#include "server/http/Responses.h"

#include <boost/beast/http/field.hpp>

namespace server::http {

Response jsonResponse(const Request& request, Status status, const nlohmann::json& body) {
    // Invalid UTF-8 in a stored text is replaced rather than thrown out of a request handler.
    return jsonTextResponse(request, status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response jsonTextResponse(const Request& request, Status status, std::string jsonText) {
    Response response{status, request.version()};
    response.set(beast::http::field::content_type, "application/json");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(jsonText);
    response.prepare_payload();
    return response;
}

Response errorResponse(const Request& request, Status status, std::string_view message) {
    return jsonResponse(request, status, nlohmann::json{{"error", std::string(message)}});
}

}  // namespace server::http
