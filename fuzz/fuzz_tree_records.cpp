// Records read from the tree by the game: a player's records (Player/ID, read into
// UserData) and the leaders list (Leaders, followed by the listener the controller attaches).
// The input is JSON cut at "\n--\n": the player's node, then the leaders' node; each is
// stored in the real embedded tree and read back by the real data controller on frames.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/Services.h"
#include "platform/ServicesScope.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "state/Globals.h"

namespace {

struct Session {
    std::filesystem::path folder = fuzz::scratchFolder() / "records";
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine{backend, log, {{folder, folder / "Cache", folder / "Assets"}, 1}};
    platform::EmbeddedTreeStore store{folder / "PlayerTree.dat", log};
    platform::EmbeddedTreeDatabase tree{store, engine.mainThread(), log};
    platform::ServicesScope services{[this] {
        platform::Services installed;
        installed.tree = &tree;
        return installed;
    }()};

    Session() {
        engine.registerScene(
            "Data", [](engine::GameObject& root) { root.addChild("DataController").addComponent<DataController>(); });
        engine.loadSceneNow("Data");
        engine.runFrame();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            store.flush();
            engine.runFrame();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session* session = new Session;  // lives for the whole run, as the game does
    const auto [player, leaders] = fuzz::split(fuzz::asText(data, size));
    session->tree.setJsonAt("Player/p1", player);
    session->tree.setJsonAt("Leaders", leaders);
    Globals::id = "p1";
    if (auto* controller = session->engine.findComponent<DataController>()) controller->GetPlayerInfo();
    session->settle();
    session->log.takeNew();
    return 0;
}
