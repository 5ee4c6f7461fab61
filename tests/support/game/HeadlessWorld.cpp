#include "support/game/HeadlessWorld.h"

#include <memory>

namespace testsupport {

HeadlessWorld::HeadlessWorld(std::string_view label, WorldOptions options)
    : folder(label),
      backend(options.frameSeconds),
      engine(backend, log,
             {options.paths.value_or(engine::Paths{folder.path(), folder / "Cache", folder / "Assets"}), options.seed,
              options.waitForServices}),
      store(folder / "tree.dat", log),
      tree(store, engine.mainThread(), log),
      services_(servicesWith({})) {}

void HeadlessWorld::restart(std::uint64_t seed, bool waitForServices) {
    // Rebuilt in place, so that the services scope (and every reference a fixture holds to
    // `engine` or `tree`) names the new ones; the tree goes first, as it posts to the engine.
    const engine::Paths paths = engine.paths();
    store.flush();
    std::destroy_at(&tree);
    std::destroy_at(&engine);
    std::construct_at(&engine, backend, log, engine::EngineOptions{paths, seed, waitForServices});
    std::construct_at(&tree, store, engine.mainThread(), log);
}

platform::Services HeadlessWorld::servicesWith(platform::Services more) {
    more.tree = &tree;
    return more;
}

void HeadlessWorld::settle(int frames) {
    for (int i = 0; i < frames; ++i) {
        store.flush();
        engine.runFrame();
    }
}

nlohmann::json HeadlessWorld::at(const std::string& path) {
    store.flush();
    return nlohmann::json::parse(tree.dumpJson(path));
}

}  // namespace testsupport
