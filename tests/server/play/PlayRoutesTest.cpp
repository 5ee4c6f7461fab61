// The web app's page at /play/: types, the compressed twin for a browser that takes gzip,
// revalidation, cross-origin isolation, and names that try to leave the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "server/play/PlayRoutes.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;
using server::http::Request;
using server::play::PlayRoutes;

// A fixture lays out a small page folder on disk, and each test hands requests straight to
// PlayRoutes::handle(), with no socket between. The result is empty for a target that is not the
// page's, and otherwise a response whose status, headers and body are checked. The files are real,
// so a test can rewrite one between two requests and watch its tag stop matching. They are written
// in binary mode, so the bytes compared later are exactly those given here.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

Request requestFor(std::string target, bhttp::verb method = bhttp::verb::get,
                   const std::vector<std::pair<bhttp::field, std::string>>& headers = {}) {
    // Beast writes the HTTP version as a number: 11 is HTTP/1.1.
    Request request{method, target, 11};
    for (const auto& [field, value] : headers) request.set(field, value);
    return request;
}

struct PlayFolder : ::testing::Test {
    PlayFolder() {
        fs::create_directory(page);
        write(page / "index.html", "<!doctype html>");
        // The length is given because the text starts with a zero byte, at which a plain C string
        // would end; the zero and "asm-plain" make 10.
        write(page / "lumapip-web.wasm", std::string("\0asm-plain", 10));
        // Not real gzip data: a body that differs from the plain file's is enough to tell which of
        // the two was sent.
        write(page / "lumapip-web.wasm.gz", "gzipped-wasm");
        write(page / "lumapip-web.js", "var Module;");
        write(page / "manifest.webmanifest", "{}");
        // Lies beside the page folder, so "../secret.txt" names a file that exists and a 404 for
        // it means refused, not missing.
        write(folder / "secret.txt", "not the page's");
    }
    testsupport::TempFolder folder;
    // Must stay below `folder`, since members are initialised in the order they are declared.
    const fs::path page = folder / "page";
    engine::Log log;
};

TEST_F(PlayFolder, EachFileComesWithItsTypeAndTheIsolationTheThreadsNeed) {
    PlayRoutes play(page, log);
    struct Case {
        const char* target;
        const char* type;
        const char* body;
    };
    for (const Case& c : {Case{"/play/", "text/html; charset=utf-8", "<!doctype html>"},
                          Case{"/play/index.html?v=2", "text/html; charset=utf-8", "<!doctype html>"},
                          Case{"/play/lumapip-web.js", "text/javascript; charset=utf-8", "var Module;"},
                          Case{"/play/manifest.webmanifest", "application/manifest+json", "{}"}}) {
        SCOPED_TRACE(c.target);
        auto answer = play.handle(requestFor(c.target));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result(), bhttp::status::ok);
        EXPECT_EQ((*answer)[bhttp::field::content_type], c.type);
        EXPECT_EQ(answer->body(), c.body);
        EXPECT_EQ((*answer)["Cross-Origin-Opener-Policy"], "same-origin");
        EXPECT_EQ((*answer)["Cross-Origin-Embedder-Policy"], "require-corp");
        // "no-cache" lets the browser keep its copy but makes it ask again before each use, which
        // the tag then answers cheaply.
        EXPECT_EQ((*answer)[bhttp::field::cache_control], "no-cache");
    }
}

TEST_F(PlayFolder, TheCompressedTwinGoesOnlyToABrowserThatTakesGzip) {
    PlayRoutes play(page, log);
    struct Case {
        const char* acceptEncoding;
        bool compressed;
    };
    // Looking for the word "gzip" is not enough: "gzip;q=0" names it to refuse it. In "br;q=1.0,
    // gzip;q=0.5" gzip is the second choice, yet still accepted.
    for (const Case& c : {Case{"gzip, deflate, br", true}, Case{"br;q=1.0, gzip;q=0.5", true}, Case{"", false},
                          Case{"br", false}, Case{"gzip;q=0", false}}) {
        SCOPED_TRACE(c.acceptEncoding);
        auto answer = play.handle(requestFor("/play/lumapip-web.wasm", bhttp::verb::get,
                                             {{bhttp::field::accept_encoding, c.acceptEncoding}}));
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)[bhttp::field::content_type], "application/wasm");
        // Expected on the plain answer too, or a shared cache could hand one form to a browser
        // that needs the other.
        EXPECT_EQ((*answer)[bhttp::field::vary], "Accept-Encoding");
        EXPECT_EQ(answer->body(), c.compressed ? "gzipped-wasm" : std::string("\0asm-plain", 10));
        // Beast gives an empty text for a field that is not set, so "" here means no
        // Content-Encoding.
        EXPECT_EQ((*answer)[bhttp::field::content_encoding], c.compressed ? "gzip" : "");
    }
}

TEST_F(PlayFolder, AnUnchangedFileIsNotSentAgain) {
    PlayRoutes play(page, log);
    auto first = play.handle(requestFor("/play/lumapip-web.js"));
    ASSERT_TRUE(first);
    // Copied, because the lookup gives a view into the response.
    const std::string tag((*first)[bhttp::field::etag]);
    ASSERT_FALSE(tag.empty());
    auto again =
        play.handle(requestFor("/play/lumapip-web.js", bhttp::verb::get, {{bhttp::field::if_none_match, tag}}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->result(), bhttp::status::not_modified);
    EXPECT_TRUE(again->body().empty());
    // The new text differs in length as well as content, so the change does not show in the file's
    // time alone.
    write(page / "lumapip-web.js", "var Module = {}; // a new build");
    auto changed =
        play.handle(requestFor("/play/lumapip-web.js", bhttp::verb::get, {{bhttp::field::if_none_match, tag}}));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->result(), bhttp::status::ok);
}

TEST_F(PlayFolder, OnlyPlainNamesOfTheFolderAreServed) {
    PlayRoutes play(page, log);
    for (const char* target : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/.hidden", "/play/a/b",
                               "/play/missing.js", "/play/index.html%00"}) {
        SCOPED_TRACE(target);
        auto answer = play.handle(requestFor(target));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result(), bhttp::status::not_found);
    }
    auto bare = play.handle(requestFor("/play"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->result(), bhttp::status::moved_permanently);
    EXPECT_EQ((*bare)[bhttp::field::location], "/play/");
    // An empty result, not a 404: "/playground" merely begins with the same letters.
    EXPECT_FALSE(play.handle(requestFor("/playground")));
    auto written = play.handle(requestFor("/play/index.html", bhttp::verb::put));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->result(), bhttp::status::method_not_allowed);
}

}  // namespace
