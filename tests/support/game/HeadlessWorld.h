#pragma once
// A headless world for tests and benchmarks of the controllers: a folder of its own, a log,
// the headless backend, a seeded engine, the real embedded tree saved in the folder, and
// the tree installed as a service for as long as the world lives. A fixture that needs more
// services opens a scope of its own with servicesWith(...); it ends before the world's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "platform/Services.h"
#include "platform/ServicesScope.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "support/TempFolder.h"

namespace testsupport {

struct WorldOptions {
    std::uint64_t seed = 7;
    /// Frames wait for the services, as the console's do (see EngineOptions).
    bool waitForServices = false;
    /// The length of every frame the backend steps.
    double frameSeconds = 1.0 / 60.0;
    /// The engine's folders, for a test that keeps them across several worlds (one start of
    /// the game each); by default folders inside the world's own. The tree stays in the world's.
    std::optional<engine::Paths> paths;
};

class HeadlessWorld {
public:
    /// The folder is "lumapip-<label>-..."; the engine keeps its data in the folder itself
    /// unless the options give its folders, the tree in "tree.dat" there.
    explicit HeadlessWorld(std::string_view label, WorldOptions options = {});
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    /// `more` with this world's tree put in, for a fixture's own scope.
    platform::Services servicesWith(platform::Services more);
    /// A new start of the game in the same world: a fresh engine seeded with `seed` (its
    /// frames waiting for the services or not) and its tree over the same store; the folders,
    /// the log and the backend (and what it recorded) stay. References to `engine` and `tree`
    /// go on naming the new ones; anything found in the old engine's scene is gone.
    void restart(std::uint64_t seed, bool waitForServices);
    /// Let the tree save and answer, and `frames` frames deliver the answers.
    void settle(int frames = 3);
    /// The tree at `path` as it is saved now.
    nlohmann::json at(const std::string& path);

    TempFolder folder;
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine;
    platform::EmbeddedTreeStore store;
    platform::EmbeddedTreeDatabase tree;

private:
    platform::ServicesScope services_;
};

}  // namespace testsupport
