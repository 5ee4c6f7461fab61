#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/filestore/FileStores.h"
#include "support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Code = FileStoreErrorCode;
using Outcome = std::variant<std::string, Code>;  // the URL, or the error code

constexpr const char* kBucket = "lumapip-pictures";

// A fresh folder with "pics folder/5.png", a subfolder, and a file beside the pictures that
// an escaping path would reach.
class FileStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The space in the name is deliberate: it has to appear as %20 in the file URLs.
        pictures = root / "pics folder";
        fs::create_directories(pictures / "sub");
        std::ofstream(pictures / "5.png") << "png";
        std::ofstream(root / "secret.txt") << "not a picture";
    }

    // The game's rule: a location with a scheme goes to the instance of its scheme and host
    // as a whole URL; anything else is a path of the default instance.
    static FileStoreReference referenceFor(const FileStores& stores, const std::string& location) {
        std::size_t schemeEnd = location.find("://");
        if (schemeEnd == std::string::npos) return stores.defaultInstance()->reference(location);
        std::size_t hostEnd = location.find('/', schemeEnd + 3);
        return stores.instance(location.substr(0, hostEnd))->referenceFromUrl(location);
    }

    // Gives up after five seconds, so a request that never completes fails the test instead of
    // hanging it. The steady clock keeps the limit right if the system time is changed.
    static bool waitFor(const FileStoreTask& task) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!task.isCompleted() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a task that finishes just as the time runs out still counts.
        return task.isCompleted();
    }

    static Outcome resolve(const FileStores& stores, const std::string& location) {
        auto task = referenceFor(stores, location).requestDownloadUrl();
        // No table expects None, so a timeout shows up as a mismatch.
        if (!waitFor(*task)) return Code::None;
        if (task->isFaulted()) {
            EXPECT_FALSE(task->error().message.empty()) << location;
            // A failed task must not leave a usable URL behind, whatever its error code.
            EXPECT_EQ(task->result(), "") << location;
            return task->error().code;
        }
        return task->result();
    }

    engine::Log log;
    testsupport::TempFolder root{"filestore"};
    fs::path pictures;
};

TEST_F(FileStoresTest, LocalFolderResolvesBucketLocationsToFileUrlsAndRefusesTheRest) {
    // The empty second field, the web address, is what selects the pictures folder.
    FileStores stores({kBucket, "", pictures}, log);
    // "Images/" stands for the pictures folder itself, so it does not appear in the file URL.
    const std::string five = "file://" + root.string() + "/pics%20folder/5.png";
    // "Images/../secret.txt" would lead to a file that does exist beside the pictures, so only the
    // path check can refuse it. A single leading slash is accepted, while an empty segment, as in
    // "Images//5.png", is not.
    const struct {
        std::string location;
        Outcome expected;
    } cases[] = {
        {"gs://lumapip-pictures/Images/5.png", five},
        {"Images/5.png", five},
        {"/Images/5.png", five},
        {"gs://lumapip-pictures/Images/7.png", Code::ObjectNotFound},
        {"gs://lumapip-pictures/Images/sub", Code::ObjectNotFound},   // a folder is not an object
        {"gs://lumapip-pictures/Other/5.png", Code::ObjectNotFound},  // only Images/ is kept here
        {"gs://other-bucket/Images/5.png", Code::UnknownBucket},
        {"https://example.com/Images/5.png", Code::UnknownBucket},
        {"http://lumapip-pictures/Images/5.png", Code::UnknownBucket},
        {"gs://lumapip-pictures/Images/../secret.txt", Code::InvalidLocation},
        {"Images/../../secret.txt", Code::InvalidLocation},
        {"Images/./5.png", Code::InvalidLocation},
        {"Images//5.png", Code::InvalidLocation},
        {"//secret.txt", Code::InvalidLocation},
        {"gs://lumapip-pictures/Images/", Code::InvalidLocation},
        {"gs://lumapip-pictures", Code::InvalidLocation},
        {"", Code::InvalidLocation},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(stores, c.location), c.expected) << c.location;
}

TEST_F(FileStoresTest, WebServerBuildsUrlsUnderItsBaseWithoutLeavingIt) {
    // The base ends in a slash, and the URLs built from it must not double it.
    FileStores stores({kBucket, "http://127.0.0.1:8123/store/", pictures}, log);
    const std::string seven = "http://127.0.0.1:8123/store/Images/7.png";
    // A plain path is escaped, so '?' becomes %3F, while a URL that already has %20 keeps it and
    // does not turn into %2520. Dots written as %2e%2e are refused like plain ones. The base must
    // match up to a whole segment: "/storeroom" begins with "/store" but lies outside it.
    const struct {
        std::string location;
        Outcome expected;
    } cases[] = {
        {"gs://lumapip-pictures/Images/7.png", seven},  // no file needed: nothing is asked of the server
        {"Images/7.png", seven},
        {"http://127.0.0.1:8123/store/Images/7.png", seven},
        {"Images/my pic?.png", "http://127.0.0.1:8123/store/Images/my%20pic%3F.png"},
        {"http://127.0.0.1:8123/store/Images/my%20pic.png", "http://127.0.0.1:8123/store/Images/my%20pic.png"},
        {"http://127.0.0.1:8123/store/Images/%2e%2e/%2E%2E/secret", Code::InvalidLocation},
        {"http://127.0.0.1:8123/store/Images/7.png?alt=media", Code::InvalidLocation},
        {"http://127.0.0.1:8123/store/Images/%zz.png", Code::InvalidLocation},
        {"gs://lumapip-pictures/../secret", Code::InvalidLocation},
        {"http://127.0.0.1:8123/other/Images/7.png", Code::UnknownBucket},
        {"http://127.0.0.1:8123/storeroom/Images/7.png", Code::UnknownBucket},
        {"https://example.com/Images/7.png", Code::UnknownBucket},
        {"gs://other-bucket/Images/7.png", Code::UnknownBucket},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(stores, c.location), c.expected) << c.location;
}

TEST_F(FileStoresTest, InstancesAreFoundByBucketOrByTheServersSchemeAndHost) {
    FileStores local({kBucket, "", pictures}, log);
    EXPECT_EQ(local.instance("gs://lumapip-pictures"), local.defaultInstance());
    // An unknown bucket still gets an instance that can hand out references; the error appears
    // only when a URL is requested.
    EXPECT_NE(local.instance("gs://other"), local.defaultInstance());

    FileStores web({kBucket, "https://pictures.test:8443/base", pictures}, log);
    EXPECT_EQ(web.instance("https://pictures.test:8443"), web.defaultInstance());
    EXPECT_EQ(web.instance("https://pictures.test"), web.defaultInstance());  // a host without its port
    EXPECT_EQ(web.instance("gs://lumapip-pictures"), web.defaultInstance());
    // The host is right but the scheme is not, and both have to match.
    EXPECT_NE(web.instance("http://pictures.test"), web.defaultInstance());
}

TEST_F(FileStoresTest, AnUnusableWebAddressFallsBackToThePicturesFolder) {
    FileStores stores({kBucket, "ftp://pictures.test", pictures}, log);
    // Wrapped in Outcome because a variant does not compare directly with a plain string.
    EXPECT_EQ(resolve(stores, "Images/5.png"), Outcome("file://" + root.string() + "/pics%20folder/5.png"));
    EXPECT_TRUE(log.contains("ftp://pictures.test"));
}

// The address came in some other way than the settings file, which refuses it: still no
// password reaches the log, and no request carries it.
TEST_F(FileStoresTest, AWebAddressWithAUserFallsBackToThePicturesFolderWithoutLoggingIt) {
    FileStores stores({kBucket, "https://user:secret-pw@pictures.test/b", pictures}, log);
    EXPECT_EQ(resolve(stores, "Images/5.png"), Outcome("file://" + root.string() + "/pics%20folder/5.png"));
    EXPECT_FALSE(log.contains("secret-pw"));
    EXPECT_TRUE(log.contains("without a user"));
}

// The worker is held up by a job of the test's own, so what the caller sees before the
// worker runs is certain rather than a race.
TEST_F(FileStoresTest, RequestsCompleteOnTheWorkerAndAreSeenOnlyByPolling) {
    auto worker = std::make_shared<ServiceThread>();
    FileStores stores({kBucket, "", pictures}, log, worker);
    std::promise<void> release;
    std::promise<std::thread::id> workerThread;
    // share() makes the captured future copyable, which a plain std::future is not. The thread id
    // is set before the wait, so the test can read it while the gate is still closed.
    worker->post([&, gate = release.get_future().share()] {
        workerThread.set_value(std::this_thread::get_id());
        gate.wait();
    });

    auto found = stores.defaultInstance()->reference("Images/5.png").requestDownloadUrl();
    auto missing = stores.defaultInstance()->reference("Images/6.png").requestDownloadUrl();
    EXPECT_FALSE(found->isCompleted());
    EXPECT_FALSE(missing->isCompleted());
    // get() blocks until the worker has entered the gate job, so this also shows that the worker
    // is running and held.
    EXPECT_NE(workerThread.get_future().get(), std::this_thread::get_id());

    release.set_value();
    ASSERT_TRUE(waitFor(*found));
    ASSERT_TRUE(waitFor(*missing));
    EXPECT_FALSE(found->isFaulted());
    EXPECT_EQ(found->result(), "file://" + root.string() + "/pics%20folder/5.png");
    EXPECT_TRUE(missing->isFaulted());
    // A failure and a cancellation both count as faulted; only isCanceled() tells them apart.
    EXPECT_FALSE(missing->isCanceled());
    EXPECT_EQ(missing->error().code, Code::ObjectNotFound);
    EXPECT_NE(missing->error().message.find("object not found"), std::string::npos);
}

TEST_F(FileStoresTest, ACancelledRequestStaysCancelledWhenTheWorkerGetsToIt) {
    auto worker = std::make_shared<ServiceThread>();
    FileStores stores({kBucket, "", pictures}, log, worker);
    std::promise<void> release;
    worker->post([gate = release.get_future().share()] { gate.wait(); });

    auto task = stores.defaultInstance()->reference("Images/5.png").requestDownloadUrl();
    // The worker is still held at the gate, so the cancellation completes the task right here,
    // without the worker's help.
    EXPECT_TRUE(task->cancel());
    EXPECT_TRUE(task->isCompleted());
    EXPECT_TRUE(task->isFaulted());
    EXPECT_TRUE(task->isCanceled());
    EXPECT_EQ(task->error().code, Code::Cancelled);

    release.set_value();
    // Queued behind the cancelled request, so its completion shows that the worker has already
    // dealt with that one.
    auto later = stores.defaultInstance()->reference("Images/5.png").requestDownloadUrl();
    ASSERT_TRUE(waitFor(*later));  // the worker has passed the cancelled request
    EXPECT_TRUE(task->isCanceled());
    EXPECT_EQ(task->result(), "");
    EXPECT_FALSE(later->cancel());  // too late: it has succeeded
    EXPECT_FALSE(later->isFaulted());
}

TEST_F(FileStoresTest, AReferenceKeptPastItsRegistryFailsInsteadOfHanging) {
    // The lambda runs at once and its registry is destroyed on return, so only the reference is
    // left.
    auto reference = [&] {
        FileStores stores({kBucket, "", pictures}, log);
        return stores.defaultInstance()->reference("Images/5.png");
    }();
    auto task = reference.requestDownloadUrl();
    // Checked without waitFor(): the task must come back already completed, since a caller that
    // polls would otherwise wait forever.
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->error().code, Code::Unavailable);
}

}  // namespace
}  // namespace platform
