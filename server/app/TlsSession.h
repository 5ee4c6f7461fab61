#pragma once
// The HTTPS side of a connection: the server's TLS context, the handshake that opens a
// connection and the close that ends it. What is said over the connection is the same for
// both transports (Server.cpp's serve), so a TLS stream goes there once it is open.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <filesystem>
#include <memory>

namespace server::app {

using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

/// The server's TLS context from a PEM certificate chain and its private key; throws
/// std::runtime_error naming the fault when either cannot be read.
std::unique_ptr<boost::asio::ssl::context> makeTlsContext(const std::filesystem::path& certificate,
                                                          const std::filesystem::path& key);

/// The server's side of the handshake, cut after `timeout`; the error when it failed.
boost::asio::awaitable<boost::system::error_code> tlsHandshake(TlsStream& stream, std::chrono::seconds timeout);

/// Ends the connection without a close_notify, which would need another round trip with a
/// client that may be gone.
void closeGracefully(TlsStream& stream);

}  // namespace server::app
