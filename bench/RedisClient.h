/*
 * Callers encode requests with command(), pass one or several joined together to send(), then call
 * reply() once per request, in the same order. Replies are parsed out of a buffer that is topped
 * up from the socket on demand, so bytes read beyond one reply wait there for the next call.
 */
#pragma once
// A tiny RESP client for the benchmarks' Redis floors: one blocking socket to 127.0.0.1,
// commands as arrays of bulk strings, no pipelining beyond what the caller batches.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/LoopbackSocket.h"

namespace bench {

class RedisClient {
public:
    explicit RedisClient(int port) { socket_ = connectLoopback(port); }
    ~RedisClient() { close(); }
    bool connected() const { return socket_ >= 0; }

    // The words "GET" and "k" become *2, $3, GET, $1, k, each ended by CRLF. Lengths count bytes,
    // so a word may itself contain CRLF.
    static std::string command(const std::vector<std::string>& words) {
        std::string out = "*" + std::to_string(words.size()) + "\r\n";
        for (const auto& w : words) out += "$" + std::to_string(w.size()) + "\r\n" + w + "\r\n";
        return out;
    }
    bool send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            // A write may take only part of the bytes, so the loop resumes at the first unsent
            // one.
            ssize_t n = ::write(socket_, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    /// Reads one whole reply; its first line's type byte ('*', ':', '+', '-', '$'), or 0.
    char reply() {
        std::string line = readLine();
        if (line.empty()) return 0;
        // Elements are whole replies, nested arrays included, hence the recursion; a count of 0 or
        // -1 reads nothing more.
        if (line[0] == '*') {
            for (long n = std::stol(line.substr(1)); n > 0; --n)
                if (!reply()) return 0;
        } else if (line[0] == '$') {
            // "$3" is followed by 5 bytes, the body and its CRLF; "$-1", the null string, has no
            // body.
            long length = std::stol(line.substr(1));
            if (length >= 0 && !readExactly(static_cast<std::size_t>(length) + 2)) return 0;
        }
        return line[0];
    }

private:
    void close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }
    bool fill() {
        char chunk[65536];
        ssize_t n = ::read(socket_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    std::string readLine() {
        std::size_t end;
        // Searching again from start_ finds a CRLF split across two reads.
        while ((end = buffer_.find("\r\n", start_)) == std::string::npos)
            if (!fill()) return {};
        std::string line = buffer_.substr(start_, end - start_);
        consume(end + 2 - start_);
        return line;
    }
    bool readExactly(std::size_t n) {
        while (buffer_.size() - start_ < n)
            if (!fill()) return false;
        consume(n);
        return true;
    }
    // Callers make sure n bytes are buffered, so start_ never passes the end.
    void consume(std::size_t n) {
        start_ += n;
        if (start_ == buffer_.size()) buffer_.clear(), start_ = 0;
    }

    int socket_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
};

}  // namespace bench
