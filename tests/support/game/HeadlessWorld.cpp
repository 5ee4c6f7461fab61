#include "support/game/HeadlessWorld.h"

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
