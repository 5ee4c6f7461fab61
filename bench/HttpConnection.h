/*
 * Connects on construction, then handles one request at a time: request() sends the bytes, and
 * readAnswer() reads into buffer_ until the head and then the whole body are there. Bytes beyond
 * an answer stay in buffer_ for the next. When the server announces a close, the connection is
 * opened again at once; after a failed read it stays closed, and later requests return status 0.
 */
#pragma once
// One keep-alive HTTP/1.1 connection to a server on 127.0.0.1, blocking, for the server's
// benchmarks: a request is written whole and its answer read by its Content-Length, so the
// figures hold the server's work and the loopback, not a client library's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/LoopbackSocket.h"

namespace bench {

struct HttpAnswer {
    int status = 0;  // 0: the connection failed
    std::string etag;
    std::string body;
};

class HttpConnection {
public:
    explicit HttpConnection(unsigned port) : port_(port) { open(); }
    ~HttpConnection() { close(); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool connected() const { return socket_ >= 0; }

    /// `headers` as "Name: value" lines without their line ends.
    HttpAnswer request(const std::string& method, const std::string& target, const std::string& body = {},
                       const std::vector<std::string>& headers = {}) {
        std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& header : headers) bytes += header + "\r\n";
        // These methods send a length even for an empty body, as "Content-Length: 0"; a GET
        // without a body sends neither line.
        if (!body.empty() || method == "PUT" || method == "PATCH" || method == "POST")
            bytes += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        bytes += "\r\n" + body;
        if (!send(bytes)) return {};
        return readAnswer();
    }

private:
    void open() { socket_ = connectLoopback(port_); }
    void close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        // Leftover bytes of the old connection must not be read as the start of an answer on the
        // next.
        buffer_.clear();
    }
    bool send(const std::string& bytes) {
        if (socket_ < 0) return false;
        // One send may take only part of the bytes, so the rest is offered again from where it
        // stopped.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool fill() {
        char chunk[65536];
        const ssize_t n = ::read(socket_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    HttpAnswer readAnswer() {
        std::size_t headEnd;
        // The head may come in several reads, or already lie in the buffer.
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return failed();
        HttpAnswer answer;
        std::size_t length = 0;
        bool closes = false;
        const std::string head = buffer_.substr(0, headEnd);
        // The code follows the 9 characters of "HTTP/1.1 "; a shorter head leaves the status 0.
        if (head.size() > 12) answer.status = std::atoi(head.c_str() + 9);
        // `line` is the position of the line end before a field, which skips the status line:
        // after "HTTP/1.1 200 OK" it is 15, and the first field starts at 17.
        for (std::size_t line = head.find("\r\n"); line != std::string::npos;) {
            const std::size_t next = head.find("\r\n", line + 2);
            const std::string field =
                head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
            const std::size_t colon = field.find(':');
            if (colon != std::string::npos) {
                const std::string name = field.substr(0, colon);
                std::string value = field.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // Header names are compared without regard to case, as HTTP requires. Without this
                // header the length stays 0 and the body empty.
                if (strcasecmp(name.c_str(), "content-length") == 0) length = std::strtoul(value.c_str(), nullptr, 10);
                if (strcasecmp(name.c_str(), "etag") == 0) answer.etag = value;
                if (strcasecmp(name.c_str(), "connection") == 0 && strcasecmp(value.c_str(), "close") == 0)
                    closes = true;
            }
            line = next;
        }
        // The 4 is the blank line's "\r\n\r\n": with headEnd 100 and length 20, the body starts at
        // 104 and 124 bytes are needed.
        while (buffer_.size() < headEnd + 4 + length)
            if (!fill()) return failed();
        answer.body = buffer_.substr(headEnd + 4, length);
        buffer_.erase(0, headEnd + 4 + length);
        // Reconnecting here puts its time in this request, and the next one finds an open socket.
        if (closes) {
            close();
            open();
        }
        return answer;
    }
    HttpAnswer failed() {
        close();
        return {};
    }

    unsigned port_;
    int socket_ = -1;
    std::string buffer_;
};

}  // namespace bench
