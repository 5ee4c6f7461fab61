#include "server/app/Server.h"

#include <sys/resource.h>

#include <fmt/format.h>
#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#include "server/app/TlsSession.h"
#include "server/db/ConnectionPool.h"
#include "server/db/DatabaseUnavailable.h"
#include "server/db/PgResult.h"
#include "server/events/ChangeFeed.h"
#include "server/events/EventStream.h"
#include "server/events/StreamHub.h"
#include "server/http/RequestFraming.h"
#include "server/http/Responses.h"
#include "server/tree/SharedLogEnd.h"
#include "server/tree/TreeQueryCache.h"
#include "server/tree/TreeRoutes.h"
#include "server/tree/TreeStore.h"

// Index
//   construction and set-up
//   starting and stopping
//   answering one request (blocking, on a request thread)
//   connections: plain and TLS (its handshake and close in TlsSession.cpp), keep-alive, event streams

namespace server::app {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bh = boost::beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;

namespace {

// Turns a setting in fractional seconds into clock ticks, so 0.5 becomes 500 ms; what is finer
// than a tick is cut off.
std::chrono::steady_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

bool wantsEventStream(const http::Request& request) {
    auto accept = request.find(bh::field::accept);
    return request.method() == bh::verb::get && accept != request.end() &&
           accept->value().find("text/event-stream") != beast::string_view::npos;
}

// What the metrics count a request as: its route's name.
std::string routeName(const Router& router, const http::Request& request) {
    const auto* route = router.find(request);
    return route ? route->name : "other";
}

bool takenBy(const Router& router, const http::Request& request, std::string_view name) {
    const auto* route = router.find(request);
    return route && route->name == name;
}

http::Response textResponse(const http::Request& request, http::Status status, std::string body, const char* type) {
    http::Response response{status, request.version()};
    response.set(bh::field::content_type, type);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    // Comes after the body is set, since Content-Length is computed from it.
    response.prepare_payload();
    return response;
}

// Closes the sending side alone: the client gets what was already written and then sees the end.
void closeGracefully(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

// The parts that carry Asio's types, kept out of the header.
struct Server::Impl {
    // One io_context per request thread, each run by its thread alone: a connection's reads,
    // its answers and its writes all happen on the thread it was given when accepted, never
    // handed from one thread to another (with one context shared by every thread, waking
    // threads for each other took half the server's time).
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // Without a guard, run() would return as soon as its context had no work, and a thread with no
    // connection yet would end. beginStop() releases them.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> running;
    std::unique_ptr<tcp::acceptor> acceptor;
    // Touched by acceptLoop() alone, which runs on one thread, so it needs no lock.
    std::size_t nextContext = 0;
    // Where requests that write are answered: see serve().
    std::unique_ptr<asio::thread_pool> writers;
    // Null means plain HTTP; acceptLoop() picks the kind of stream by it.
    std::unique_ptr<asio::ssl::context> tls;

    // Connections waiting for their next request, which a stop closes at once.
    struct Idle {
        asio::any_io_executor executor;
        // Weak because the function refers to locals of serve(): once serve() has ended, a closer
        // posted late finds nothing to call.
        std::weak_ptr<std::function<void()>> close;
    };
    std::mutex idleMutex;
    std::map<std::uint64_t, Idle> idle;
    std::uint64_t nextConnection = 0;
    std::atomic<std::size_t> openConnections{0};

    /// Closes up to `count` of the longest-open connections that wait for a request (those
    /// busy answering or streaming are left alone). Any thread.
    void closeOldestIdle(std::size_t count) {
        std::lock_guard lock(idleMutex);
        for (auto at = idle.begin(); at != idle.end() && count > 0; ++at, --count)
            asio::post(at->second.executor, [close = at->second.close] {
                if (auto alive = close.lock()) (*alive)();
            });
    }

    template <class Stream>
    awaitable<void> serve(Server& server, Stream& stream);
    template <class Stream>
    awaitable<void> serveEventStream(Server& server, Stream& stream, const http::Request& request);
    awaitable<void> acceptLoop(Server& server);
};

// ---- construction and set-up ----

Server::Server(ServerSettings settings, engine::Log& log)
    : settings_(std::move(settings)),
      log_(log),
      access_(std::make_unique<tree::OpenTreeAccess>()),
      writesByAccount_(std::make_unique<RateLimit>(settings_.writesPerMinutePerAccount)),
      writesByAddress_(std::make_unique<RateLimit>(settings_.writesPerMinutePerAddress)),
      signInsByAddress_(std::make_unique<RateLimit>(settings_.signInsPerMinutePerAddress)),
      impl_(std::make_unique<Impl>()) {
    pool_ = std::make_unique<db::ConnectionPool>(settings_.postgres, settings_.poolSize);
    store_ = std::make_unique<tree::TreeStore>();
    try {
        auto lease = pool_->borrow();
        tree::TreeStore::createSchema(lease.get());
    } catch (const std::exception& failure) {
        throw std::runtime_error(std::string("the database cannot be prepared: ") + failure.what());
    }
    if (!settings_.tlsCert.empty() || !settings_.tlsKey.empty()) {
        if (settings_.tlsCert.empty() || settings_.tlsKey.empty())
            throw std::runtime_error("HTTPS needs both --tls-cert and --tls-key");
        impl_->tls = makeTlsContext(settings_.tlsCert, settings_.tlsKey);
    }
    router_.add(
        Router::Match::exactly, "/healthz", "healthz", [this](const http::Request& request, const AnswerContext&) {
            try {
                auto lease = pool_->borrow();
                db::execute(lease.get(), "SELECT 1");
                return http::jsonResponse(request, http::Status::ok, {{"status", "ok"}});
            } catch (const db::DatabaseUnavailable&) {
                return http::errorResponse(request, http::Status::service_unavailable, "the database is unreachable");
            }
        });
    router_.add(Router::Match::exactly, "/metrics", "metrics",
                [this](const http::Request& request, const AnswerContext&) {
                    return textResponse(request, http::Status::ok, metrics_.render(), "text/plain; version=0.0.4");
                });
}

// wait() empties threads_, so after an explicit stop nothing is left to do. Otherwise the threads
// must be joined here, since destroying a joinable std::thread terminates the program.
Server::~Server() {
    if (!threads_.empty()) stop();
}

void Server::setAccess(std::unique_ptr<tree::TreeAccess> access) { access_ = std::move(access); }
void Server::setTokenVerifier(tree::TokenVerifier verifier) { verifier_ = std::move(verifier); }
void Server::addRoute(std::string prefix, Route route) {
    std::string name = prefix;
    std::erase(name, '/');
    router_.add(
        Router::Match::startsWith, std::move(prefix), std::move(name),
        [route = std::move(route)](const http::Request& request, const AnswerContext&) { return route(request); });
}

// ---- starting and stopping ----

void Server::start() {
    if (settings_.queryCacheEntries > 0) {
        queryCache_ = std::make_unique<tree::TreeQueryCache>(settings_.queryCacheEntries);
        logEnd_ = std::make_unique<tree::SharedLogEnd>(*pool_);
    }
    routes_ = std::make_unique<tree::TreeRoutes>(*pool_, *store_, *access_, verifier_, log_, queryCache_.get(),
                                                 tree::WriteLimits{settings_.maxWriteNodes});
    // Last, so that a route added by a prefix takes its ".json" paths as well.
    router_.add(Router::Match::endsWith, ".json", "tree",
                [this](const http::Request& request, const AnswerContext& context) {
                    return routes_->handle(request, context.logEnd);
                });
    hub_ = std::make_unique<events::StreamHub>(*routes_);
    feed_ = std::make_unique<events::ChangeFeed>(
        *pool_, *hub_, log_, [this](double lag) { metrics_.noteNotifyLag(lag); }, queryCache_.get());
    auto cacheCounts = [this] { return queryCache_ ? queryCache_->counts() : tree::TreeQueryCache::Counts{}; };
    metrics_.setGauges({[this] { return hub_->openStreams(); }, [this] { return pool_->inUse(); },
                        [this] { return pool_->idle(); }, [cacheCounts] { return cacheCounts().hits; },
                        [cacheCounts] { return cacheCounts().misses; }, [cacheCounts] { return cacheCounts().entries; },
                        [this] { return logEnd_ ? logEnd_->readings() : 0; }});

    if (settings_.maxConnections == 0) {
        // Room below the open-file limit for the database's connections, the log and files.
        rlimit files{};
        const std::size_t limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
        const std::size_t reserve = settings_.poolSize + 64;
        settings_.maxConnections = limit > reserve * 2 ? limit - reserve : limit / 2;
    }
    unsigned threads = settings_.threads ? settings_.threads : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) {
        impl_->contexts.push_back(std::make_unique<asio::io_context>(1));
        impl_->running.push_back(asio::make_work_guard(*impl_->contexts.back()));
    }
    tcp::endpoint endpoint(asio::ip::make_address(settings_.address), settings_.port);
    impl_->acceptor = std::make_unique<tcp::acceptor>(*impl_->contexts.front());
    impl_->acceptor->open(endpoint.protocol());
    impl_->acceptor->set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor->bind(endpoint);
    impl_->acceptor->listen(asio::socket_base::max_listen_connections);
    port_ = impl_->acceptor->local_endpoint().port();
    feed_->start();
    asio::co_spawn(*impl_->contexts.front(), impl_->acceptLoop(*this), asio::detached);
    // Half the database connections at most, so that reads always find one free.
    impl_->writers = std::make_unique<asio::thread_pool>(std::max<std::size_t>(1, settings_.poolSize / 2));
    for (auto& context : impl_->contexts) threads_.emplace_back([&context] { context->run(); });
    log_.info("server: serving {} on {}:{} with {} threads, at most {} connections", impl_->tls ? "HTTPS" : "HTTP",
              settings_.address, port_, threads, settings_.maxConnections);
}

// Asks for the end without waiting for it, and may be called from another thread while wait()
// blocks. The flag is set before anything is closed, so a connection that registers after the
// closers were collected still sees it before its first read. Later calls return at once.
void Server::beginStop() {
    if (stopping_.exchange(true)) return;
    log_.info("server: stopping");
    // The acceptor is in use by acceptLoop() on its own thread and is not safe to share, so the
    // close is posted there. The pending accept then ends with operation_aborted.
    if (impl_->acceptor)
        asio::post(impl_->acceptor->get_executor(), [this] {
            beast::error_code ignored;
            impl_->acceptor->close(ignored);
        });
    {
        std::lock_guard lock(impl_->idleMutex);
        // A closer is posted to its connection's thread, where it cannot run at the same time as
        // serve() and may read its locals without a lock.
        for (auto& [id, idle] : impl_->idle)
            asio::post(idle.executor, [close = idle.close] {
                if (auto alive = close.lock()) (*alive)();
            });
        impl_->idle.clear();
    }
    // Open event streams are not waiting in serve(), so their closers do nothing; the hub ends
    // them.
    if (hub_) hub_->cancelAll();
    // Each thread ends once the connections it serves have ended.
    for (auto& guard : impl_->running) guard.reset();
}

void Server::wait() {
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    if (impl_->writers) impl_->writers->join();
    if (feed_) feed_->stop();
    logEnd_.reset();
    log_.info("server: stopped");
}

void Server::stop() {
    beginStop();
    wait();
}

// ---- answering one request ----

// The log's end read after now (server/tree/SharedLogEnd), waited for without holding the thread.
static awaitable<std::optional<std::int64_t>> logEndSinceNow(tree::SharedLogEnd& logEnd) {
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<std::int64_t>)>(
        [&logEnd](auto handler) {
            // The thread's loop stays running until the answer is back on it.
            auto work = asio::make_work_guard(handler);
            auto waiting =
                std::make_shared<std::pair<decltype(handler), decltype(work)>>(std::move(handler), std::move(work));
            logEnd.read([waiting](std::optional<std::int64_t> end) {
                asio::post(waiting->second.get_executor(),
                           [waiting, end]() mutable { std::move(waiting->first)(end); });
            });
        },
        use_awaitable);
}

static http::Response answer(const Router& router, const http::Request& request, const AnswerContext& context,
                             engine::Log& log) {
    const std::string_view path = pathOf(request);
    try {
        if (const auto* route = router.find(path)) return route->answer(request, context);
        return http::errorResponse(request, http::Status::not_found, "nothing is served at this path");
    } catch (const db::DatabaseUnavailable& unavailable) {
        log.warning("server: the database is unreachable: {}", engine::quote(unavailable.what()));
        return http::errorResponse(request, http::Status::service_unavailable,
                                   "the database is unreachable; try again soon");
    } catch (const std::exception& failure) {
        log.error("server: {} {} failed: {}", std::string(request.method_string()), engine::quote(std::string(path)),
                  engine::quote(failure.what()));
        return http::errorResponse(request, http::Status::internal_server_error, "the server failed to answer");
    }
}

namespace {

http::Response tooMany(const http::Request& header, double seconds, std::string_view what) {
    const auto wait = static_cast<long long>(std::ceil(seconds));
    auto response = http::errorResponse(header, http::Status::too_many_requests,
                                        fmt::format("too many {}; try again in {} s", what, wait));
    response.set(bh::field::retry_after, std::to_string(wait));
    return response;
}

bool isLoopback(const std::string& address) {
    boost::system::error_code failed;
    auto parsed = asio::ip::make_address(address, failed);
    return !failed && parsed.is_loopback();
}

}  // namespace

std::optional<http::Response> Server::refusalBeforeBody(const http::Request& header,
                                                        std::optional<std::uint64_t> contentLength,
                                                        const std::string& address, std::size_t& bodyLimit) const {
    if (auto problem = http::framingProblem(header))
        return http::errorResponse(header, http::Status::bad_request, *problem);
    const bool treeWrite = takenBy(router_, header, "tree") && header.method() != bh::verb::get;
    bodyLimit = settings_.serviceBodyBytes;
    if (treeWrite) {
        // A token is checked before its body is read, so a refused one costs no more than its header.
        auto parsed = tree::parseTreeRequest(header);
        const auto* request = std::get_if<tree::TreeRequest>(&parsed);
        if (request && request->token) {
            auto authenticated = routes_->authenticate(header, *request);
            if (auto* refused = std::get_if<http::Response>(&authenticated)) return std::move(*refused);
            const auto& uid = *std::get<tree::Caller>(authenticated).viewer.uid;
            if (auto wait = writesByAccount_->take(uid)) return tooMany(header, *wait, "writes from this account");
        }
        if (request && !request->token && access_->writeNeedsSignIn(request->path))
            return tree::TreeRoutes::refusal(header, tree::TreeViewer{});
        if (!isLoopback(address))
            if (auto wait = writesByAddress_->take(address)) return tooMany(header, *wait, "writes from this address");
        bodyLimit = settings_.maxWriteBytes;
    }
    if (takenBy(router_, header, "auth") && header.method() == bh::verb::post && !isLoopback(address))
        if (auto wait = signInsByAddress_->take(address)) return tooMany(header, *wait, "sign-ins from this address");
    if (contentLength && *contentLength > bodyLimit)
        return http::errorResponse(header, http::Status::payload_too_large,
                                   fmt::format("the body of {} bytes is larger than the {} this request may carry",
                                               *contentLength, bodyLimit));
    return std::nullopt;
}

// ---- connections ----

awaitable<void> Server::Impl::acceptLoop(Server& server) {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    bool paused = false;  // logged once each time accepting stops, not once a retry
    auto pauseFor = [&](std::chrono::milliseconds length, std::string_view why) -> awaitable<void> {
        if (!paused) server.log_.warning("server: {}; accepting again once connections close", why);
        paused = true;
        pause.expires_after(length);
        boost::system::error_code ignored;
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ignored));
    };
    while (!server.stopping_) {
        boost::system::error_code failed;
        // Past the cap, the connections already open are served and new ones wait in the
        // listen queue; the oldest waiting for a request make room.
        if (openConnections >= server.settings_.maxConnections) {
            closeOldestIdle(64);
            co_await pauseFor(std::chrono::milliseconds(20),
                              fmt::format("{} connections are open, the most allowed", openConnections.load()));
            continue;
        }
        // Connections are dealt to the threads in turn.
        auto& owner = *contexts[nextContext++ % contexts.size()];
        tcp::socket socket = co_await acceptor->async_accept(owner, asio::redirect_error(use_awaitable, failed));
        if (failed) {
            if (server.stopping_ || failed == asio::error::operation_aborted) co_return;
            // Out of file descriptors (or another passing fault): retrying at once would spin.
            closeOldestIdle(64);
            co_await pauseFor(std::chrono::milliseconds(50), "a connection cannot be accepted: " + failed.message());
            continue;
        }
        if (paused) server.log_.info("server: accepting again");
        paused = false;
        ++openConnections;
        socket.set_option(tcp::no_delay(true), failed);
        auto executor = socket.get_executor();
        if (tls) {
            asio::co_spawn(
                executor,
                [this, &server, socket = std::move(socket)]() mutable -> awaitable<void> {
                    TlsStream stream(std::move(socket), *tls);
                    if (auto refused = co_await tlsHandshake(stream, std::chrono::seconds(30))) {
                        --openConnections;
                        server.log_.info("server: a TLS handshake failed: {}", refused.message());
                        co_return;
                    }
                    co_await serve(server, stream);
                },
                asio::detached);
        } else {
            asio::co_spawn(
                executor,
                [this, &server, socket = std::move(socket)]() mutable -> awaitable<void> {
                    beast::tcp_stream stream(std::move(socket));
                    co_await serve(server, stream);
                },
                asio::detached);
        }
    }
}

template <class Stream>
awaitable<void> Server::Impl::serve(Server& server, Stream& stream) {
    auto& lowest = beast::get_lowest_layer(stream);
    auto executor = co_await asio::this_coro::executor;
    beast::flat_buffer buffer;
    bool waiting = false;
    auto close = std::make_shared<std::function<void()>>([&] {
        if (waiting) lowest.socket().cancel();
    });
    boost::system::error_code unknown;
    const std::string address = lowest.socket().remote_endpoint(unknown).address().to_string();
    std::uint64_t connection = 0;
    {
        std::lock_guard lock(idleMutex);
        connection = nextConnection++;
        idle.emplace(connection, Idle{executor, close});
    }
    while (true) {
        bh::request_parser<bh::string_body> parser;
        parser.header_limit(64 * 1024);
        // The header's length is judged below, route by route, rather than by the parser.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        // Checked on the connection's thread after the stop's closer may have run: a stop
        // never waits on an idle client.
        if (server.stopping_) break;
        waiting = true;
        lowest.expires_after(seconds(server.settings_.idleConnectionSeconds));
        boost::system::error_code failed;
        co_await bh::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, failed));
        waiting = false;
        // The body is judged from the header before any of it is read: its framing, its
        // length against what the route takes, and the token that would carry it.
        std::size_t bodyLimit = 0;
        if (!failed) {
            auto length = parser.content_length();
            auto early = server.refusalBeforeBody(
                parser.get(), length ? std::optional<std::uint64_t>(*length) : std::nullopt, address, bodyLimit);
            if (early) {
                early->keep_alive(false);
                server.metrics_.countRequest(routeName(server.router_, parser.get()), early->result_int(), 0);
                lowest.expires_after(seconds(server.settings_.streamWriteTimeoutSeconds));
                co_await bh::async_write(stream, *early, asio::redirect_error(use_awaitable, failed));
                break;
            }
            parser.body_limit(bodyLimit);
            lowest.expires_after(seconds(server.settings_.idleConnectionSeconds));
            co_await bh::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, failed));
        }
        lowest.expires_never();
        if (failed == bh::error::body_limit || failed == bh::error::header_limit) {
            http::Request head = parser.get();
            head.keep_alive(false);
            auto response =
                failed == bh::error::body_limit
                    ? http::errorResponse(head, http::Status::payload_too_large,
                                          fmt::format("the body is larger than the {} bytes this "
                                                      "request may carry",
                                                      bodyLimit))
                    : http::errorResponse(head, http::Status::bad_request, "the headers are larger than 64 KB");
            co_await bh::async_write(stream, response, asio::redirect_error(use_awaitable, failed));
            break;
        }
        if (failed) {
            if (failed.category() == bh::make_error_code(bh::error::end_of_stream).category() &&
                failed != bh::error::end_of_stream && failed != bh::error::partial_message) {
                http::Request none;
                none.keep_alive(false);
                auto response = http::errorResponse(none, http::Status::bad_request,
                                                    "the request is not well-formed HTTP/1.1: " + failed.message());
                co_await bh::async_write(stream, response, asio::redirect_error(use_awaitable, failed));
            }
            break;
        }
        http::Request request = parser.release();
        if (wantsEventStream(request) && takenBy(server.router_, request, "tree")) {
            {
                // A stream is not idle: it is not among those closed to make room.
                std::lock_guard lock(idleMutex);
                idle.erase(connection);
            }
            co_await serveEventStream(server, stream, request);
            break;
        }
        auto started = Clock::now();
        // A read is answered on this thread, blocking it on the database for the time of one
        // indexed read. A write may wait for the one write lock behind other writes, so it
        // waits on a writer thread instead, and the other connections of this thread go on.
        // A tree read may be served from a kept answer, which must have seen the log's end: a
        // lone read learns it itself, one among others shares a reading with them.
        AnswerContext context;
        if (server.logEnd_ && request.method() == bh::verb::get && takenBy(server.router_, request, "tree")) {
            if (server.logEnd_->idle())
                context.logEnd.readHere = server.logEnd_.get();
            else
                context.logEnd.told = co_await logEndSinceNow(*server.logEnd_);
        }
        const auto respond = [&] { return answer(server.router_, request, context, server.log_); };
        http::Response response;
        if (request.method() == bh::verb::get)
            response = respond();
        else
            response = co_await asio::co_spawn(
                *writers, [&]() -> awaitable<http::Response> { co_return respond(); }, use_awaitable);
        if (server.stopping_) response.keep_alive(false);
        server.metrics_.countRequest(routeName(server.router_, request), response.result_int(),
                                     std::chrono::duration<double>(Clock::now() - started).count());
        lowest.expires_after(seconds(server.settings_.streamWriteTimeoutSeconds));
        co_await bh::async_write(stream, response, asio::redirect_error(use_awaitable, failed));
        lowest.expires_never();
        if (failed || !response.keep_alive()) break;
    }
    {
        std::lock_guard lock(idleMutex);
        idle.erase(connection);
    }
    close.reset();
    closeGracefully(stream);
    --openConnections;
}

template <class Stream>
awaitable<void> Server::Impl::serveEventStream(Server& server, Stream& stream, const http::Request& request) {
    auto& lowest = beast::get_lowest_layer(stream);
    auto executor = co_await asio::this_coro::executor;
    boost::system::error_code failed;
    auto refuse = [&](http::Response response) -> awaitable<void> {
        response.keep_alive(false);
        server.metrics_.countRequest("tree_stream", response.result_int(), 0);
        co_await bh::async_write(stream, response, asio::redirect_error(use_awaitable, failed));
    };

    auto parsed = tree::parseTreeRequest(request);
    if (auto* why = std::get_if<std::string>(&parsed)) {
        co_await refuse(http::errorResponse(request, http::Status::bad_request, *why));
        co_return;
    }
    const auto& treeRequest = std::get<tree::TreeRequest>(parsed);
    auto authenticated = server.routes_->authenticate(request, treeRequest);
    if (auto* refused = std::get_if<http::Response>(&authenticated)) {
        co_await refuse(std::move(*refused));
        co_return;
    }
    const auto caller = std::get<tree::Caller>(authenticated);

    auto timer = std::make_shared<asio::steady_timer>(executor);
    std::weak_ptr<asio::steady_timer> weakTimer = timer;
    auto wake = [executor, weakTimer] {
        asio::post(executor, [weakTimer] {
            if (auto alive = weakTimer.lock()) alive->cancel();
        });
    };
    auto events = std::make_shared<events::EventStream>(treeRequest.path, treeRequest.query, caller.viewer,
                                                        server.settings_.streamQueueBytes, wake);
    // Registered before the first read, so that no change between the two is missed.
    server.hub_->add(events);
    struct Leave {
        events::StreamHub& hub;
        std::shared_ptr<events::EventStream> events;
        ~Leave() { hub.remove(events); }
    } leave{*server.hub_, events};

    std::optional<http::Response> refusal;
    try {
        auto lease = server.pool_->borrow();
        // No write at, above or below the place is under way while it is read: a change is in
        // the first message exactly when its commit ends before `sequence`.
        db::execute(lease.get(), "BEGIN");
        std::int64_t sequence = tree::TreeStore::holdForReading(lease.get(), treeRequest.path);
        if (!server.routes_->allowsRead(lease.get(), treeRequest.path, caller.viewer)) {
            refusal = tree::TreeRoutes::refusal(request, caller.viewer);
        } else {
            platform::TreeValue value = treeRequest.query.isQuery()
                                            ? server.store_->query(lease.get(), treeRequest.path, treeRequest.query)
                                            : server.store_->read(lease.get(), treeRequest.path);
            events->open(sequence, events::formatChange("put", {}, value), value);
        }
        db::execute(lease.get(), "COMMIT");
    } catch (const db::DatabaseUnavailable&) {
        refusal = http::errorResponse(request, http::Status::service_unavailable,
                                      "the database is unreachable; try again soon");
    } catch (const std::exception& failure) {
        server.log_.error("server: opening a stream failed: {}", engine::quote(failure.what()));
        refusal = http::errorResponse(request, http::Status::internal_server_error, "the server failed to answer");
    }
    if (refusal) {
        co_await refuse(std::move(*refusal));
        co_return;
    }
    server.metrics_.countRequest("tree_stream", 200, 0);
    std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    lowest.expires_after(seconds(server.settings_.streamWriteTimeoutSeconds));
    co_await asio::async_write(stream, asio::buffer(header), asio::redirect_error(use_awaitable, failed));
    lowest.expires_never();
    if (server.stopping_) events->cancel();
    // The client sends nothing more on a stream: the socket turning readable means it closed
    // (or sent what it may not), and the stream ends at once rather than at its next write.
    auto gone = std::make_shared<bool>(false);
    lowest.socket().async_wait(tcp::socket::wait_read, [gone, weakTimer](const boost::system::error_code& error) {
        if (error == asio::error::operation_aborted) return;
        *gone = true;
        if (auto alive = weakTimer.lock()) alive->cancel();
    });

    while (!failed && !*gone) {
        auto taken = events->take();
        if (!taken.messages.empty()) {
            std::string joined;
            for (const auto& message : taken.messages) joined += message;
            // A client that stops reading is cut when a write cannot finish in time.
            lowest.expires_after(seconds(server.settings_.streamWriteTimeoutSeconds));
            co_await asio::async_write(stream, asio::buffer(joined), asio::redirect_error(use_awaitable, failed));
            lowest.expires_never();
            if (failed) break;
            events->written();
        }
        if (taken.ending) break;
        if (!taken.messages.empty()) continue;  // more may have come while writing

        auto now = std::chrono::system_clock::now();
        if (caller.tokenExpiresAt && now >= *caller.tokenExpiresAt) {
            events->end("auth_revoked");
            continue;
        }
        auto wait = seconds(server.settings_.keepAliveSeconds);
        if (caller.tokenExpiresAt)
            wait = std::min(wait, std::chrono::duration_cast<Clock::duration>(*caller.tokenExpiresAt - now));
        timer->expires_after(wait);
        boost::system::error_code woken;
        co_await timer->async_wait(asio::redirect_error(use_awaitable, woken));
        if (!woken && !(caller.tokenExpiresAt && std::chrono::system_clock::now() >= *caller.tokenExpiresAt))
            events->push(std::numeric_limits<std::int64_t>::max(), events::formatEvent("keep-alive", "null"));
    }
    closeGracefully(stream);
}

}  // namespace server::app
