/*
 * Accepting, reading and writing form a chain of asynchronous operations on one io_context, each
 * completion starting the next. accept() hands a new socket to read(), which calls the handler and
 * passes the response to write(), which returns to read() while the connection is kept alive. The
 * handler runs on the server's own thread, so what it captures must outlive the server.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the tests of one route: every request goes to the
// handler, keep-alive honoured, one thread. The destructor stops and joins it.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "server/http/HttpTypes.h"

namespace testsupport {

class RouteServer {
public:
    using Handler = std::function<server::http::Response(const server::http::Request&)>;

    explicit RouteServer(Handler handler)
        : handler_(std::move(handler)), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        // Must come before the thread starts: run() returns at once when the io_context has no
        // pending work.
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RouteServer() {
        // Makes run() return although an accept is still pending; without it join() would wait
        // forever.
        io_.stop();
        thread_.join();
    }
    RouteServer(const RouteServer&) = delete;
    RouteServer& operator=(const RouteServer&) = delete;

    /// "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const {
        // Port 0 in the constructor lets the system choose a free port, so the real one is asked
        // of the acceptor.
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
    }

private:
    // Owned by the handlers of its pending operations; when a chain ends without starting another,
    // the last reference goes and the socket closes.
    struct Connection {
        explicit Connection(boost::asio::ip::tcp::socket accepted) : socket(std::move(accepted)) {}
        boost::asio::ip::tcp::socket socket;
        // Keeps bytes received beyond one request for the next read.
        boost::beast::flat_buffer buffer;
        server::http::Request request;
        server::http::Response response;
    };

    void accept() {
        acceptor_.async_accept([this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
            if (error) return;
            read(std::make_shared<Connection>(std::move(socket)));
            accept();
        });
    }

    void read(std::shared_ptr<Connection> connection) {
        connection->request = {};
        boost::beast::http::async_read(connection->socket, connection->buffer, connection->request,
                                       [this, connection](boost::system::error_code error, std::size_t) {
                                           if (error) return;
                                           // Stored in the connection because async_write refers
                                           // to it until the write completes.
                                           connection->response = handler_(connection->request);
                                           write(connection);
                                       });
    }

    void write(std::shared_ptr<Connection> connection) {
        boost::beast::http::async_write(connection->socket, connection->response,
                                        [this, connection](boost::system::error_code error, std::size_t) {
                                            if (error || !connection->response.keep_alive()) return;
                                            read(connection);
                                        });
    }

    Handler handler_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

}  // namespace testsupport
