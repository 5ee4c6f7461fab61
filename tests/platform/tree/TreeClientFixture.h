#pragma once
// The tree's interface tests run against each client: the embedded one over a store in the
// test's folder, and the networked one over a real lumapip-server process on a fresh
// PostgreSQL database. The fixture gives the client under test, more clients of the same
// tree, a writer from outside (done on return) and a look at what the tree holds.

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/NetworkedTreeDatabase.h"
#include "support/TempFolder.h"
#include "tests/platform/tree/TreeTestSupport.h"
#ifdef LUMAPIP_SERVER_EXECUTABLE
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"
#endif

namespace treetest {

enum class TreeClient { Embedded, Networked };

inline std::string clientName(const ::testing::TestParamInfo<TreeClient>& info) {
    return info.param == TreeClient::Embedded ? "Embedded" : "Networked";
}

/// One plain HTTP exchange with the test's server, outside every client.
inline std::string httpExchange(const std::string& method, const std::string& url, const std::string& body = {}) {
    std::string answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) -> size_t {
            static_cast<std::string*>(target)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << method << " " << url;
    curl_easy_cleanup(curl);
    return answer;
}

class TreeClientTest : public ::testing::TestWithParam<TreeClient> {
protected:
    void SetUp() override {
        if (GetParam() == TreeClient::Embedded) {
            store = std::make_unique<platform::EmbeddedTreeStore>(folder.path() / "tree.dat", log);
        } else {
#ifdef LUMAPIP_SERVER_EXECUTABLE
            server = std::make_unique<testsupport::ServerProcess>(
                LUMAPIP_SERVER_EXECUTABLE, testsupport::PostgresCluster::shared().freshDatabase());
            ASSERT_TRUE(server->start()) << "the test's server did not start";
#else
            GTEST_SKIP() << "built without the server";
#endif
        }
        database = openClient(queue);
    }
    void TearDown() override {
        others.clear();
        database.reset();
    }

    /// Another client of the same tree, delivering through `its` queue; the fixture settles it too.
    std::unique_ptr<platform::TreeDatabase> openClient(engine::MainThreadQueue& its) {
        std::unique_ptr<platform::TreeDatabase> client;
        if (store) {
            client = std::make_unique<platform::EmbeddedTreeDatabase>(*store, its, log);
        } else {
            auto outbox = folder.path() / ("outbox" + std::to_string(clients.size()) + ".dat");
            client = std::make_unique<platform::NetworkedTreeDatabase>(server->base(), outbox,
                                                                       platform::NetworkedTreeAuth{}, its, log);
        }
        clients.push_back({client.get(), &its});
        return client;
    }
    /// A client kept by the fixture for the test's length.
    platform::TreeDatabase& otherClient() {
        otherQueues.push_back(std::make_unique<engine::MainThreadQueue>());
        others.push_back(openClient(*otherQueues.back()));
        return *others.back();
    }

    /// What the tree holds at the slash path, seen from outside every client.
    std::string storedJson(const std::string& slashPath) {
        if (store) return store->dumpJson(slashPath);
        auto text = httpExchange("GET", server->base() + "/" + slashPath + ".json");
        return platform::TreeValue::parseJson(text).value_or(platform::TreeValue("unreadable")).toJsonText();
    }
    /// Another writer replaces the node; the write is in the tree on return.
    void writeElsewhere(const std::string& slashPath, const std::string& json) {
        if (store) {
            ASSERT_TRUE(store->setJsonAt(slashPath, json));
        } else {
            httpExchange("PUT", server->base() + "/" + slashPath + ".json", json);
        }
    }

    /// Runs every client's deliveries until the clients are idle and nothing more arrives
    /// (for the networked one, until its streams have been quiet for a moment).
    /// Settles until `done` holds, for a delivery that a loaded machine may bring later than
    /// one quiet spell; gives up after a few seconds (the test's own check then fails).
    void settleUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        settle();
        while (!done() && std::chrono::steady_clock::now() < deadline) settle();
    }
    void settle() {
        const auto quiet = store ? std::chrono::milliseconds(0) : std::chrono::milliseconds(120);
        auto quietSince = std::chrono::steady_clock::now();
        for (int round = 0; round < 2000; ++round) {
            if (store) store->flush();
            std::size_t ran = probe.runPending();
            bool idle = true;
            for (auto& [client, its] : clients) {
                if (its != &queue) ran += its->runPending();
                idle = idle && client->idle() && its->empty();
            }
            const auto now = std::chrono::steady_clock::now();
            if (ran != 0 || !idle) quietSince = now;
            if (idle && ran == 0 && now - quietSince >= quiet) return;
            if (!store) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "deliveries did not settle";
    }

    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    engine::MainThreadQueue queue;
    MainThreadProbe probe{queue};
    std::unique_ptr<platform::EmbeddedTreeStore> store;
#ifdef LUMAPIP_SERVER_EXECUTABLE
    std::unique_ptr<testsupport::ServerProcess> server;
#else
    struct NoServer {
        std::string base() const { return {}; }
    };
    std::unique_ptr<NoServer> server;
#endif
    std::vector<std::pair<platform::TreeDatabase*, engine::MainThreadQueue*>> clients;
    std::vector<std::unique_ptr<engine::MainThreadQueue>> otherQueues;
    std::vector<std::unique_ptr<platform::TreeDatabase>> others;
    std::unique_ptr<platform::TreeDatabase> database;
};

}  // namespace treetest
