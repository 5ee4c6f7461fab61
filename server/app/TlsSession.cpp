/*
 * Builds the server's TLS context from its certificate and key, and runs the start and end of an
 * encrypted connection on a Beast stream. Timeouts and the final shutdown act on the TCP layer
 * beneath the TLS one.
 */
#include "server/app/TlsSession.h"

#include <openssl/ssl.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/ssl.hpp>
#include <stdexcept>
#include <string>

namespace server::app {

namespace asio = boost::asio;
namespace beast = boost::beast;

std::unique_ptr<asio::ssl::context> makeTlsContext(const std::filesystem::path& certificate,
                                                   const std::filesystem::path& key) {
    auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    // TLS 1.3 (every suite of it has forward secrecy and an AEAD cipher), and for 1.2 clients
    // only ECDHE key exchange with GCM or ChaCha20-Poly1305: no RSA key exchange, no CBC.
    SSL_CTX* native = tls->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    // This list governs TLS 1.2 only; OpenSSL keeps the TLS 1.3 suites in a separate setting.
    SSL_CTX_set_cipher_list(native,
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    // With server preference on, the order of the list above decides between suites both sides
    // support.
    SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    boost::system::error_code failed;
    tls->use_certificate_chain_file(certificate.string(), failed);
    // The key is read only after the certificate succeeded, so `failed` still holds the first
    // error when it is thrown.
    if (!failed) tls->use_private_key_file(key.string(), asio::ssl::context::pem, failed);
    if (failed) throw std::runtime_error("the TLS certificate or key cannot be read: " + failed.message());
    return tls;
}

asio::awaitable<boost::system::error_code> tlsHandshake(TlsStream& stream, std::chrono::seconds timeout) {
    auto& lowest = beast::get_lowest_layer(stream);
    // The TLS layer has no timer of its own; this deadline covers the handshake's reads and writes
    // together.
    lowest.expires_after(timeout);
    boost::system::error_code refused;
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, refused));
    // Otherwise the handshake's deadline would stay armed and cut later traffic.
    lowest.expires_never();
    co_return refused;
}

void closeGracefully(TlsStream& stream) {
    // The client may already have disconnected, so a failed shutdown needs no handling.
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace server::app
