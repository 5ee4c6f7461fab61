// The file store's routes: the game's own web file store fetching the shipped pictures through
// them, conditional and range requests, and paths that try to leave the storage root.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/Log.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"
#include "platform/filestore/FileStores.h"
#include "server/storage/DefaultStorageRoot.h"
#include "server/storage/StorageRoutes.h"
#include "support/TempFolder.h"
#include "tests/server/storage/RouteServer.h"

namespace {

namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;
using server::http::Request;
using server::http::Response;
using server::storage::StorageRoutes;

// A file that cannot be opened gives an empty string, so a comparison with real content fails
// instead of throwing. Binary mode keeps the bytes as they are on disk.
std::string fileBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The target goes in as written, so dots and percent escapes reach the route undecoded. The 11 is
// Beast's notation for HTTP/1.1. Headers are added with set(), so a field named twice keeps only
// its last value.
Request requestFor(std::string target, bhttp::verb method = bhttp::verb::get,
                   const std::vector<std::pair<bhttp::field, std::string>>& headers = {}) {
    Request request{method, target, 11};
    for (const auto& [field, value] : headers) request.set(field, value);
    return request;
}

// Runs the whole way over a real socket: the file store turns an object name into a URL, the web
// client fetches it from the server, and the bytes are compared with the picture in the source
// tree. The log and the routes are declared before the server, so they are destroyed after its
// thread has been joined.
TEST(StorageRoutes, TheGamesWebFileStoreDownloadsEveryShippedPictureFromTheDefaultRoot) {
    engine::Log log;
    const fs::path root = LUMAPIP_BINARY_DIR "/storage";
    ASSERT_TRUE(fs::is_directory(root)) << "the build fills the default storage root";
    StorageRoutes storage(root, log);
    // handle() gives no value for a path that is not its own; here that becomes a 404 so that the
    // client still receives an answer.
    testsupport::RouteServer server([&](const Request& request) {
        return storage.handle(request).value_or(Response{bhttp::status::not_found, request.version()});
    });

    // The base already ends with the bucket's name, so object names such as Images/7.png follow it
    // directly. It can be built only now, because the port is known once the server exists.
    platform::FileStores stores({.bucket = "lumapip-pictures", .httpBase = server.url("/storage/lumapip-pictures")},
                                log);
    engine::WebClient web(log);
    for (int n = 1; n <= 32; ++n) {
        SCOPED_TRACE(n);
        const std::string object = "Images/" + std::to_string(n) + ".png";
        auto task = stores.defaultInstance()->reference(object).requestDownloadUrl();
        // Polls up to 5000 times with a pause of 1 ms, so a task that never completes fails the
        // assertion below after some seconds instead of hanging the test.
        for (int i = 0; i < 5000 && !task->isCompleted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(task->isCompleted() && !task->isFaulted()) << task->error().message;
        engine::WebRequestOptions options;
        // Only picture 7 is requested decoded, and only there is picture() checked; for the others
        // the comparison of bytes is the whole test.
        options.decodePicture = n == 7;
        auto download = web.get(task->result(), options);
        ASSERT_TRUE(download->wait(std::chrono::seconds(10)));
        ASSERT_EQ(download->error(), "");
        const auto& body = download->body();
        EXPECT_EQ(std::string(body.begin(), body.end()), fileBytes(LUMAPIP_SOURCE_DIR "/assets/" + object));
        if (n == 7) {
            EXPECT_NE(download->picture(), nullptr);
        }
    }
}

TEST(StorageRoutes, TheDefaultRootIsBesideTheExecutable) {
    EXPECT_EQ(server::storage::defaultStorageRoot().filename(), "storage");
    EXPECT_TRUE(fs::exists(server::storage::defaultStorageRoot().parent_path()));
}

// A root with b/o.txt = "0123456789", last changed at 1700000000 (Tue, 14 Nov 2023 22:13:20 GMT).
class StorageRoutesObject : public ::testing::Test {
protected:
    // Lays out one ordinary object, a secret beside the root, and three links: two that lead out
    // of the root and one that stays inside it.
    void SetUp() override {
        fs::create_directories(root / "b" / "sub");
        // The temporary stream is closed at the end of this statement, so the write is finished
        // before utimes() sets the time; a later write would move it again.
        std::ofstream(root / "b" / "o.txt") << "0123456789";
        // Access time first, then modification time. The second one fixes the Last-Modified value
        // that the date cases compare with.
        const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(::utimes((root / "b" / "o.txt").c_str(), times), 0);
        std::ofstream(folder / "secret.txt") << "outside the root";
        fs::create_symlink(folder / "secret.txt", root / "b" / "link-out.txt");
        // Points at the folder that holds the root, so b/dir-link/root/b/o.txt goes out and comes
        // back to the same object, while b/dir-link/secret.txt stays outside.
        fs::create_directory_symlink(folder.path(), root / "b" / "dir-link");
        fs::create_symlink(root / "b" / "o.txt", root / "b" / "link-in.txt");
        // The tag is taken from a real answer, so the tests do not depend on how it is computed.
        // at() throws when the header is missing, which fails the set-up.
        tag = storage.handle(requestFor("/storage/b/o.txt"))->at(bhttp::field::etag);
        // Discards what was logged so far, so that the next takeNew() shows only what a test's own
        // requests caused.
        log.takeNew();
    }

    // The order of these members matters: root is built from folder, and storage from root and
    // log. The routes are constructed before SetUp() creates the root directory.
    testsupport::TempFolder folder;
    fs::path root = folder / "root";
    engine::Log log;
    StorageRoutes storage{root, log};
    std::string tag;
};

TEST_F(StorageRoutesObject, AnswersConditionsAndRangesOfOneObject) {
    const std::string date = "Tue, 14 Nov 2023 22:13:20 GMT";
    // TAG in a header value stands for the object's current tag, known only at run time. An empty
    // contentRange means that the answer must have no such header, and the body is not compared
    // for 400 and 416.
    struct Case {
        const char* what;
        std::vector<std::pair<bhttp::field, std::string>> headers;
        unsigned status;
        std::string body;
        std::string contentRange = "";
    };
    // Ranges are inclusive and the object has 10 bytes: the suffix -3 starts at 10 - 3 = 7 and
    // gives 7-9, and 8-100 is cut to 8-9. A start of 10 is already past the last byte, hence 416.
    // Several ranges or another unit are ignored and give the whole object with 200, while a
    // malformed bytes range gives 400.
    const Case cases[] = {
        {"plain", {}, 200, "0123456789"},
        {"the current tag", {{bhttp::field::if_none_match, "TAG"}}, 304, ""},
        {"the tag as a weak one", {{bhttp::field::if_none_match, "W/TAG"}}, 304, ""},
        {"the tag in a list", {{bhttp::field::if_none_match, "\"old\", TAG"}}, 304, ""},
        {"any tag", {{bhttp::field::if_none_match, "*"}}, 304, ""},
        {"another tag", {{bhttp::field::if_none_match, "\"old\""}}, 200, "0123456789"},
        {"unchanged since", {{bhttp::field::if_modified_since, date}}, 304, ""},
        {"changed since", {{bhttp::field::if_modified_since, "Tue, 14 Nov 2023 21:13:20 GMT"}}, 200, "0123456789"},
        {"an unreadable date", {{bhttp::field::if_modified_since, "yesterday"}}, 200, "0123456789"},
        {"the tag decides over the date",
         {{bhttp::field::if_none_match, "\"old\""}, {bhttp::field::if_modified_since, date}},
         200,
         "0123456789"},
        {"a middle range", {{bhttp::field::range, "bytes=2-4"}}, 206, "234", "bytes 2-4/10"},
        {"an open range", {{bhttp::field::range, "bytes=7-"}}, 206, "789", "bytes 7-9/10"},
        {"a suffix", {{bhttp::field::range, "bytes=-3"}}, 206, "789", "bytes 7-9/10"},
        {"a suffix longer than the object", {{bhttp::field::range, "bytes=-20"}}, 206, "0123456789", "bytes 0-9/10"},
        {"a range past the end", {{bhttp::field::range, "bytes=8-100"}}, 206, "89", "bytes 8-9/10"},
        {"the last byte", {{bhttp::field::range, "bytes=9-9"}}, 206, "9", "bytes 9-9/10"},
        {"a start past the end", {{bhttp::field::range, "bytes=10-"}}, 416, "", "bytes */10"},
        {"an empty suffix", {{bhttp::field::range, "bytes=-0"}}, 416, "", "bytes */10"},
        {"two ranges", {{bhttp::field::range, "bytes=1-2,4-5"}}, 200, "0123456789"},
        {"another unit", {{bhttp::field::range, "items=1-2"}}, 200, "0123456789"},
        {"a reversed range", {{bhttp::field::range, "bytes=5-2"}}, 400, ""},
        {"no numbers", {{bhttp::field::range, "bytes=a-b"}}, 400, ""},
        {"a blank before the first", {{bhttp::field::range, "bytes= 0-1"}}, 400, ""},
        {"no dash", {{bhttp::field::range, "bytes=3"}}, 400, ""},
        {"a sign", {{bhttp::field::range, "bytes=-+3"}}, 400, ""},
        {"the held version",
         {{bhttp::field::range, "bytes=0-1"}, {bhttp::field::if_range, "TAG"}},
         206,
         "01",
         "bytes 0-1/10"},
        {"another version",
         {{bhttp::field::range, "bytes=0-1"}, {bhttp::field::if_range, "\"old\""}},
         200,
         "0123456789"},
        {"unchanged wins over a range",
         {{bhttp::field::range, "bytes=0-1"}, {bhttp::field::if_none_match, "TAG"}},
         304,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto headers = c.headers;
        // Works on a copy, as the table is const. The tag brings its own quotes, so W/TAG becomes
        // W/ followed by the quoted tag.
        for (auto& [field, value] : headers)
            if (auto at = value.find("TAG"); at != std::string::npos) value.replace(at, 3, tag);
        const auto answer = storage.handle(requestFor("/storage/b/o.txt", bhttp::verb::get, headers));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result_int(), c.status);
        if (c.status == 400) {
            EXPECT_NE(answer->body().find("Range"), std::string::npos) << answer->body();
        }
        // A 304 is included here: it has an empty body but must still carry the tag and the date.
        if (c.status != 416 && c.status != 400) {
            EXPECT_EQ(answer->body(), c.body);
            EXPECT_EQ((*answer)[bhttp::field::etag], tag);
            EXPECT_EQ((*answer)[bhttp::field::last_modified], date);
        }
        // Beast's operator[] gives an empty string for an absent field, so this also checks that
        // full and 304 answers have no Content-Range.
        EXPECT_EQ((*answer)[bhttp::field::content_range], c.contentRange);
        if (c.status == 200) {
            EXPECT_EQ((*answer)[bhttp::field::content_type], "text/plain; charset=utf-8");
            EXPECT_EQ((*answer)[bhttp::field::accept_ranges], "bytes");
            EXPECT_EQ((*answer)[bhttp::field::content_length], "10");
        }
    }
}

TEST_F(StorageRoutesObject, TheTagFollowsTheContent) {
    // Only the last digit differs and the length stays 10, so the size cannot reveal the change.
    std::ofstream(root / "b" / "o.txt") << "0123456780";
    const auto answer =
        storage.handle(requestFor("/storage/b/o.txt", bhttp::verb::get, {{bhttp::field::if_none_match, tag}}));
    EXPECT_EQ(answer->result_int(), 200);
    EXPECT_NE((*answer)[bhttp::field::etag], tag);
    EXPECT_EQ((*answer)[bhttp::field::etag].size(), 34u);  // 128 bits in hex, quoted: a strong tag
}

TEST_F(StorageRoutesObject, AKeptFileIsReadAgainOnceItChanges) {
    // Files are kept once they have not changed for a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto get = [&] { return storage.handle(requestFor("/storage/b/o.txt")); };
    // Asked twice so that the second answer may come from the kept copy; both must be the same.
    ASSERT_EQ(get()->body(), "0123456789");
    ASSERT_EQ(get()->body(), "0123456789");

    // Writing in place keeps the inode as well as the size, so neither of them shows that the kept
    // copy is out of date.
    std::ofstream(root / "b" / "o.txt") << "9876543210";  // the same size, in place
    auto answer = get();
    EXPECT_EQ(answer->body(), "9876543210");
    EXPECT_NE((*answer)[bhttp::field::etag], tag);

    std::ofstream(root / "b" / "new.txt") << "abc";  // a new file put in its place
    // The rename puts another inode under the old name, and the size goes from 10 to 3, so both
    // the body and Content-Length must come from the new file.
    fs::rename(root / "b" / "new.txt", root / "b" / "o.txt");
    answer = get();
    EXPECT_EQ(answer->body(), "abc");
    EXPECT_EQ((*answer)[bhttp::field::content_length], "3");
}

TEST_F(StorageRoutesObject, HeadAnswersTheHeadersOfGetWithoutTheBody) {
    const auto answer = storage.handle(requestFor("/storage/b/o.txt", bhttp::verb::head));
    EXPECT_EQ(answer->result_int(), 200);
    EXPECT_EQ(answer->body(), "");
    EXPECT_EQ((*answer)[bhttp::field::content_length], "10");
    EXPECT_EQ((*answer)[bhttp::field::etag], tag);
    const auto ranged =
        storage.handle(requestFor("/storage/b/o.txt", bhttp::verb::head, {{bhttp::field::range, "bytes=0-3"}}));
    // A range applies to HEAD too: bytes 0 to 3 inclusive are 4, and Content-Length states that
    // part's length, not the object's 10.
    EXPECT_EQ(ranged->result_int(), 206);
    EXPECT_EQ((*ranged)[bhttp::field::content_length], "4");
    const auto put = storage.handle(requestFor("/storage/b/o.txt", bhttp::verb::put));
    EXPECT_EQ(put->result_int(), 405);
    EXPECT_EQ((*put)[bhttp::field::allow], "GET, HEAD");
}

TEST_F(StorageRoutesObject, NeverServesAPathThatLeavesTheRoot) {
    struct Case {
        const char* target;
        unsigned status;
        bool logged;
    };
    // The escapes decode to a dot (%2e), a slash (%2f), a backslash (%5c) and a NUL (%00), so
    // these rows check that separators and dot segments are caught after decoding too. Targets
    // refused for their form give 400. A link leading outside gives 404 like a missing file, but
    // is logged, whereas a missing file or a directory is not.
    const Case cases[] = {
        {"/storage/b/../secret.txt", 400, true},
        {"/storage/b/sub/../../../secret.txt", 400, true},
        {"/storage/b/%2e%2e/%2E%2E/secret.txt", 400, true},
        {"/storage/b/..%2f..%2fsecret.txt", 400, true},
        {"/storage/b/sub%5c..%5c..%5c..%5csecret.txt", 400, true},
        {"/storage/b/o.txt%00.png", 400, true},
        {"/storage/b/%zz", 400, true},
        {"/storage/b/./o.txt", 400, true},
        {"/storage//etc/passwd", 400, true},
        {"/storage/b//o.txt", 400, true},
        {"/storage/%2fetc/passwd", 400, true},
        {"/storage/b", 400, true},
        {"/storage/", 400, true},
        {"/storage/b/link-out.txt", 404, true},
        {"/storage/b/dir-link/secret.txt", 404, true},
        {"/storage/b/dir-link/root/b/o.txt", 200, false},  // out and back in: the file is inside
        {"/storage/b/missing.png", 404, false},
        {"/storage/b/sub", 404, false},
        {"/storage/b/link-in.txt", 200, false},
        {"/storage/b/o.txt?download=1", 200, false},
        {"/storage/b/%6f.txt", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto answer = storage.handle(requestFor(c.target));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result_int(), c.status);
        // Checked whatever the status: the secret's text must not appear even in an error body.
        EXPECT_EQ(answer->body().find("outside the root"), std::string::npos);
        if (c.status >= 400) {
            EXPECT_NE(answer->body().find("\"error\""), std::string::npos);
        }
        // takeNew() also empties the log for the next round, so each row is judged by its own
        // request alone.
        EXPECT_EQ(!log.takeNew().empty(), c.logged);
    }
}

// No value means that the route does not claim the path. The prefix must end with its slash:
// /storagex and a bare /storage are left alone, while /storage/ is claimed and answered with 400
// in the test above.
TEST_F(StorageRoutesObject, LeavesOtherPathsToOtherRoutes) {
    for (const char* target : {"/storagex/b/o.txt", "/storage", "/b/o.txt", "/Player.json"})
        EXPECT_FALSE(storage.handle(requestFor(target))) << target;
}

}  // namespace
