#pragma once
// A TCP proxy on loopback between a game and a server that plays a bad network: it passes
// bytes through, or drops them all, or drops only the server's answers (the request arrives,
// its answer never does), or delays each chunk, or refuses new connections with a reset; and
// it can cut (FIN) or reset (RST) every connection open. Each connection is pumped by a thread
// of its own; everything ends with the proxy. Faults are set from the test's thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FaultProxy {
public:
    enum class Fault { None, Drop, DropAnswers, Delay, Refuse };

    /// Listens on 127.0.0.1 at a port the system picks and forwards to `targetPort` there.
    explicit FaultProxy(unsigned short targetPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    unsigned short port() const { return port_; }
    /// "http://127.0.0.1:<port>".
    std::string base() const;
    /// From now on, for open connections and new ones; `delay` is for Fault::Delay.
    void setFault(Fault fault, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    /// Ends every open connection: with a FIN (`reset` false) or an RST.
    void cutAll(bool reset = false);

private:
    struct Connection;
    void acceptLoop();
    void pump(const std::shared_ptr<Connection>& connection);

    const unsigned short targetPort_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<long long> delayMs_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;  // guards connections_ and pumps_
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};

}  // namespace testsupport
