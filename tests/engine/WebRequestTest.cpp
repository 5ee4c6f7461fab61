/*
 * Drives the web client against a real HTTP server on the local machine and against files in a
 * temporary folder. Each test tells the server what to serve or how to fail, starts requests
 * through the client, waits for them and then reads error, status, body and picture. Together they
 * cover failures and size limits, which URL schemes are let through at the start and after a
 * redirect, reuse of connections, what is kept out of the log, and cancelling when the client is
 * destroyed.
 */
#include "engine/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/WebClient.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using engine::WebClient;
using engine::WebRequestOptions;
using testsupport::Fault;
using testsupport::LocalHttpServer;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A repeatable pattern in which lost or shifted bytes show up. Values wrap at 256, so with seed 0
// index 37 gives 259 - 256 = 3. Different seeds below 256 give bodies that differ in every byte.
Bytes numberedBytes(std::size_t size, int seed = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// Writes `bytes` as `name` in `folder`; the file's path.
std::filesystem::path writeInto(const testsupport::TempFolder& folder, const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is returned.
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder / name;
}

std::string fileUrl(const std::filesystem::path& file) { return "file://" + file.string(); }

class WebRequestTest : public ::testing::Test {
protected:
    // The result of wait is dropped, so a request still running after ten seconds is returned as
    // it is. Tests therefore check isDone before they read anything else.
    std::shared_ptr<engine::WebRequest> fetch(WebClient& with, std::string url, WebRequestOptions options = {}) {
        auto request = with.get(std::move(url), std::move(options));
        request->wait(10s);
        return request;
    }
    std::shared_ptr<engine::WebRequest> fetch(std::string url, WebRequestOptions options = {}) {
        return fetch(client, std::move(url), std::move(options));
    }
    // Leaves out "file", which the default options do allow.
    static WebRequestOptions webOnly() { return WebRequestOptions{.allowedSchemes = {"http", "https"}}; }

    // Members are destroyed in reverse order, so the client goes first and its workers end while
    // the log and the server still exist. Keep the client last.
    engine::Log log;
    LocalHttpServer server;
    WebClient client{log};
};

TEST_F(WebRequestTest, SuccessGivesTheBodyStatusAndDecodedPicture) {
    // 7 by 5 pixels of four channels, 140 bytes. Unequal sides would show width and height being
    // swapped.
    auto pixels = numberedBytes(7 * 5 * 4);
    const auto png = engine::encodePng(7, 5, pixels, 4);
    server.serve("/Images/1.png", png);
    server.serve("/page.html", "<html></html>");

    auto picture = fetch(server.url("/Images/1.png"), {.decodePicture = true});
    ASSERT_TRUE(picture->isDone());
    EXPECT_EQ(picture->error(), "");
    EXPECT_EQ(picture->httpStatus(), 200);
    EXPECT_EQ(picture->body(), png);
    ASSERT_NE(picture->picture(), nullptr);
    EXPECT_EQ(picture->picture()->width(), 7);
    EXPECT_EQ(picture->picture()->height(), 5);
    EXPECT_TRUE(std::ranges::equal(picture->picture()->rgba(), pixels));

    // The same file without decodePicture: the body arrives, but no picture is made from it.
    auto notAsked = fetch(server.url("/Images/1.png"));
    ASSERT_TRUE(notAsked->isDone());
    EXPECT_EQ(notAsked->body(), png);
    EXPECT_EQ(notAsked->picture(), nullptr);

    // A body that is not a picture is still a successful download.
    auto page = fetch(server.url("/page.html"), {.decodePicture = true});
    ASSERT_TRUE(page->isDone());
    EXPECT_EQ(page->error(), "");
    EXPECT_EQ(page->body(), bytesOf("<html></html>"));
    EXPECT_EQ(page->picture(), nullptr);
}

TEST_F(WebRequestTest, FailuresAreReportedAsErrorsWithoutBodyOrPicture) {
    const auto body = numberedBytes(5000);
    std::string nobodyListens;
    {
        // The server lives only for this block. Its address is kept, and once it is gone nothing
        // answers on that port.
        LocalHttpServer gone;
        nobodyListens = gone.url("/a.png");
    }
    struct Case {
        const char* what;
        std::string path;
        std::optional<Fault> fault;
        WebRequestOptions options;
        const char* error;
    };
    // The body is 5000 bytes, one over the limit of 4999. With a length announced it can be
    // refused up front, without one only once too much has arrived, hence the two cases. The slow
    // server waits 3 seconds against a timeout of 0.3, far enough apart for a busy machine.
    const Case cases[] = {
        {"missing file", "/missing.png", {}, {}, "HTTP 404"},
        {"server error", "/broken.png", Fault::status(500), {}, "HTTP 500"},
        {"closed mid-body", "/cut.png", Fault::closeAfter(1000), {}, "connection closed mid-body"},
        {"slow server", "/slow.png", Fault::delay(3s), {.timeoutSeconds = 0.3}, "timed out"},
        {"announced body over the limit",
         "/big.png",
         {},
         {.maxBytes = 4999},
         "body larger than the limit of 4999 bytes"},
        {"unannounced body over the limit",
         "/unsized.png",
         Fault::withoutLength(),
         {.maxBytes = 4999},
         "body larger than the limit"},
        {"redirect loop", "/loop.png", Fault::redirect("/loop.png"), {}, "too many redirects"},
        {"nothing listening", "", {}, {}, "could not connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The missing file is left unserved to get its 404, and an empty path stands for the
        // server that is gone. The others do have a body, so an empty result comes from the
        // failure and not from having nothing to send.
        if (c.path != "/missing.png" && !c.path.empty()) server.serve(c.path, body);
        if (c.fault) server.fail(c.path, *c.fault);
        auto options = c.options;
        options.decodePicture = true;

        auto request = fetch(c.path.empty() ? nobodyListens : server.url(c.path), options);
        ASSERT_TRUE(request->isDone());
        // Searched for as a part of the message, since the full text may say more than the case
        // lists.
        EXPECT_NE(request->error().find(c.error), std::string::npos) << request->error();
        EXPECT_TRUE(request->body().empty());
        EXPECT_EQ(request->picture(), nullptr);
    }
    EXPECT_EQ(server.requestCount("/loop.png"), 6) << "the first request and five redirects";
}

TEST_F(WebRequestTest, BodyOfExactlyTheLimitArrivesWhole) {
    const auto body = numberedBytes(5000);
    server.serve("/sized.png", body);
    server.serve("/unsized.png", body);
    server.fail("/unsized.png", Fault::withoutLength());
    for (const char* path : {"/sized.png", "/unsized.png"}) {
        // The limit is inclusive: 5000 bytes pass at 5000, both with the length announced and
        // without it, where the bytes are counted as they come.
        auto request = fetch(server.url(path), {.maxBytes = 5000});
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->error(), "") << path;
        EXPECT_EQ(request->body(), body) << path;
    }
}

TEST_F(WebRequestTest, RefusedSchemesFetchNothing) {
    const testsupport::TempFolder folder("web");
    // A file that really exists, so a refusal cannot be mistaken for a failed read.
    const auto local = writeInto(folder, "secret.txt", bytesOf("secret"));
    server.serve("/a.png", "picture");
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(server.port()) + "/a.png";

    struct Case {
        std::string url;
        WebRequestOptions options;
    };
    // The first two keep a file from a web-only request, in either letter case. The next two use
    // schemes outside the defaults, and the https one shows that a list given by the caller
    // replaces the defaults. The rest have no usable scheme.
    const Case cases[] = {
        {fileUrl(local), webOnly()},
        {"FILE://" + local.string(), webOnly()},
        {"ftp://" + hostAndPath, {}},
        {"gopher://" + hostAndPath, {}},
        {"https://" + hostAndPath, {.allowedSchemes = {"http"}}},
        {"", {}},
        {"javascript:alert(1)", {}},
        {hostAndPath, {}},                 // no scheme: libcurl alone would guess http
        {"localhost:" + hostAndPath, {}},  // "localhost" read as a scheme
    };
    for (const auto& c : cases) {
        // Calls get directly instead of fetch, so there is no wait that could hide a request being
        // queued first.
        auto request = client.get(c.url, c.options);
        ASSERT_TRUE(request->isDone()) << c.url << ": refused before anything is queued";
        EXPECT_NE(request->error().find("scheme refused"), std::string::npos) << c.url << ": " << request->error();
        EXPECT_TRUE(request->body().empty()) << c.url;
    }
    // The server was up and had the file, so a count of zero shows that no refused request went
    // out.
    EXPECT_EQ(server.requestCount("/a.png"), 0);

    // The check ignores letter case on both sides.
    auto upper = fetch("HTTP://" + hostAndPath, {.allowedSchemes = {"Https", "HTTP"}});
    ASSERT_TRUE(upper->isDone());
    EXPECT_EQ(upper->error(), "");
    EXPECT_EQ(upper->body(), bytesOf("picture"));
}

// A server must not be able to turn a download into a read of the player's files, even
// for a request that may itself read a file URL.
TEST_F(WebRequestTest, RedirectsAreFollowedToTheWebButNeverToLocalFiles) {
    const testsupport::TempFolder folder("web");
    const auto secret = writeInto(folder, "secret.txt", bytesOf("secret"));
    server.serve("/a.png", "picture");
    // Needs no body of its own: the answer only points to the picture served above.
    server.fail("/moved.png", Fault::redirect(server.url("/a.png")));
    server.fail("/jump.png", Fault::redirect(fileUrl(secret)));

    auto moved = fetch(server.url("/moved.png"), webOnly());
    ASSERT_TRUE(moved->isDone());
    EXPECT_EQ(moved->error(), "");
    EXPECT_EQ(moved->body(), bytesOf("picture"));

    // The default options accept a file URL given directly, yet they too must refuse one that
    // comes from a redirect.
    for (const auto& options : {webOnly(), WebRequestOptions{}}) {
        auto jump = fetch(server.url("/jump.png"), options);
        ASSERT_TRUE(jump->isDone());
        EXPECT_NE(jump->error().find("scheme refused"), std::string::npos) << jump->error();
        EXPECT_TRUE(jump->body().empty());
    }
}

TEST_F(WebRequestTest, FileUrlsReadLocalFilesWhenAllowed) {
    const testsupport::TempFolder folder("web");
    const auto bytes = numberedBytes(3000);
    const auto file = writeInto(folder, "Lumapip.png", bytes);

    auto read = fetch(fileUrl(file));
    ASSERT_TRUE(read->isDone());
    EXPECT_EQ(read->error(), "");
    // There is no HTTP answer behind a file, so the status stays 0 and success shows only in the
    // empty error.
    EXPECT_EQ(read->httpStatus(), 0);
    EXPECT_EQ(read->body(), bytes);

    auto missing = fetch(fileUrl(folder.path() / "missing.png"));
    ASSERT_TRUE(missing->isDone());
    EXPECT_NE(missing->error(), "");
    EXPECT_TRUE(missing->body().empty());
}

TEST_F(WebRequestTest, WorkersKeepTheirConnectionsAlive) {
    for (int i = 0; i < 32; ++i) server.serve("/Images/" + std::to_string(i + 1) + ".png", numberedBytes(20000, i));

    {
        // One worker, and each request is waited for before the next, so all eight can share a
        // single connection. A second one would mean that the first was closed between requests.
        WebClient single(log, 1);
        for (int i = 0; i < 8; ++i) {
            auto request = fetch(single, server.url("/Images/1.png"));
            ASSERT_TRUE(request->isDone());
            ASSERT_EQ(request->error(), "");
        }
        EXPECT_EQ(server.connectionCount(), 1);
    }

    // All 32 at once on four workers: each body reaches its own request.
    const int before = server.connectionCount();
    std::vector<std::shared_ptr<engine::WebRequest>> requests;
    // Each path has a body made with its own seed, so a body handed to the wrong request would not
    // match below.
    for (int i = 0; i < 32; ++i) {
        requests.push_back(client.get(server.url("/Images/" + std::to_string(i + 1) + ".png")));
    }
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(requests[i]->wait(10s));
        EXPECT_EQ(requests[i]->error(), "");
        EXPECT_EQ(requests[i]->body(), numberedBytes(20000, i)) << i;
    }
    // Counted from before the burst, because the server's total includes the single worker's
    // connection. Four workers may open one each.
    EXPECT_LE(server.connectionCount() - before, 4);
}

TEST_F(WebRequestTest, LogsLeaveOutPasswordsAndQueries) {
    const std::string url = server.url("/missing.png?alt=media&token=s3cr3t");
    // Puts a user name and password in front of the host, so the address holds a secret there and
    // another in its query.
    auto request = fetch("http://player:hunter2@" + url.substr(std::string("http://").size()));
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "HTTP 404");
    // The path must be in the log. Without this check, a client that logged nothing would pass the
    // two below.
    EXPECT_TRUE(log.contains("/missing.png"));
    EXPECT_FALSE(log.contains("s3cr3t"));
    EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(WebRequestTest, DestroyingTheClientCancelsQueuedAndRunningRequests) {
    server.serve("/slow.png", "late");
    // Much longer than the test itself takes, so no request can finish normally before the client
    // is destroyed.
    server.fail("/slow.png", Fault::delay(30s));
    std::vector<std::shared_ptr<engine::WebRequest>> requests;
    {
        // Two workers for six requests: two are being transferred and four are still queued when
        // the block ends.
        WebClient doomed(log, 2);
        for (int i = 0; i < 6; ++i) requests.push_back(doomed.get(server.url("/slow.png")));
        // Wait until both workers are inside a transfer, so both paths are exercised.
        for (int i = 0; i < 500 && server.requestCount("/slow.png") < 2; ++i) std::this_thread::sleep_for(10ms);
        // The wait above gives up after 500 * 10 ms, about five seconds. This makes the test stop
        // if the workers had not started by then.
        ASSERT_EQ(server.requestCount("/slow.png"), 2);
    }
    for (const auto& request : requests) {
        // There is no wait here: the destructor has to leave every request done. The shared
        // pointers keep the requests readable after their client is gone.
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->error(), "cancelled");
        EXPECT_TRUE(request->body().empty());
    }
}

}  // namespace
