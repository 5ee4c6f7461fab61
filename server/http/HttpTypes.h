#pragma once
// The request and response every route of the server reads and answers: whole bodies in
// memory (a tree write is at most 16 MB; pictures are small), Beast's HTTP/1.1 types.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace server::http {

namespace beast = boost::beast;
using Status = beast::http::status;
using Request = beast::http::request<beast::http::string_body>;
using Response = beast::http::response<beast::http::string_body>;

}  // namespace server::http
