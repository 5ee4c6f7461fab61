// Templates: registered by path, found whatever the letter case, and each
// instantiation a fresh copy under the parent it is given.

#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Handle;
using enginetest::Journal;

class TemplateTest : public enginetest::EngineTest {
protected:
    // The builder is only registered here and runs later, during instantiate, so the engine it
    // captures through this must outlive the registration. Calling record on the root is what puts
    // the copy's lifecycle events into the journal that take reads.
    void SetUp() override {
        engine.registerTemplate("Prefabs/Grid/Grid6x5", [this](GameObject& root) {
            record(root);
            for (int i = 0; i < 3; ++i) child(root, "Tile" + std::to_string(i)).addComponent<engine::Text>().text = "?";
        });
    }
};

TEST_F(TemplateTest, APathIsFoundWhateverItsLetterCase) {
    struct Case {
        const char* path;
        bool found;
    };
    // Only letter case is forgiven. The whole path must still match, so a missing last character,
    // the last segment alone, a trailing slash and an empty path each find nothing, return an
    // empty handle and leave a log line quoting the path as asked.
    const Case cases[] = {
        {"Prefabs/Grid/Grid6x5", true},   {"Prefabs/Grid/Grid6X5", true},
        {"prefabs/grid/grid6x5", true},   {"PREFABS/GRID/GRID6X5", true},
        {"Prefabs/Grid/Grid6x", false},   {"Grid6x5", false},
        {"Prefabs/Grid/Grid6x5/", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(engine.hasTemplate(c.path), c.found);
        Handle<GameObject> copy = engine.instantiate(c.path);
        EXPECT_EQ(static_cast<bool>(copy), c.found);
        if (copy) {
            EXPECT_EQ(copy->name(), "Grid6x5") << "named as registered, not as asked";
            copy->destroy();
        } else {
            EXPECT_TRUE(log.contains(std::string("no template at \"") + c.path + "\""));
        }
    }
    // Lets the copies destroyed in the loop go before the fixture is torn down.
    engine.runFrame();
}

TEST_F(TemplateTest, EachInstantiationIsAFreshCopyAtTheEndOfItsParent) {
    GameObject& container = make("Container");
    make("Header", &container);
    Handle<GameObject> first = engine.instantiate("Prefabs/Grid/Grid6X5", &container);
    Handle<GameObject> second = engine.instantiate("Prefabs/Grid/Grid6X5", &container);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->parent(), &container);
    // Header already sits at index 0, so the copies are appended at 1 and 2 in the order they were
    // made.
    EXPECT_EQ(first->siblingIndex(), 1u);
    EXPECT_EQ(second->siblingIndex(), 2u);
    EXPECT_EQ(first->childCount(), 3u);

    // Changes one copy and reads the same tile in the other. Shared children would show "cat" in
    // both.
    first->findChild("Tile0")->getComponent<engine::Text>()->text = "cat";
    EXPECT_EQ(second->findChild("Tile0")->getComponent<engine::Text>()->text, "?");
    EXPECT_EQ(take(".awake"), (Journal{"Grid6x5.awake", "Grid6x5.awake"}));

    Handle<GameObject> atRoot = engine.instantiate("Prefabs/Grid/Grid6x5");
    EXPECT_EQ(atRoot->parent(), &engine.sceneRoot());
}

TEST_F(TemplateTest, ACopyUnderAHiddenParentWakesWhenItIsShown) {
    GameObject& popups = make("PopUps");
    popups.setActive(false);
    engine.instantiate("Prefabs/Grid/Grid6x5", &popups);
    // The whole journal is empty here, so even awake is held back while the parent is hidden.
    // Showing the parent then brings awake before onEnable.
    EXPECT_EQ(take(), Journal{});
    popups.setActive(true);
    EXPECT_EQ(take(), (Journal{"Grid6x5.awake", "Grid6x5.onEnable"}));
}

TEST_F(TemplateTest, ATemplateMayInstantiateAnotherWhileItIsBuilt) {
    engine.registerTemplate("Prefabs/Board", [this](GameObject& root) {
        record(root);
        // The inner copy is put under a root whose own builder has not yet returned, which would
        // wake it too early if instantiate woke objects at once. The journal below expects the
        // parent first.
        engine.instantiate("Prefabs/Grid/Grid6x5", &root);
    });
    Handle<GameObject> board = engine.instantiate("prefabs/board");
    ASSERT_TRUE(board);
    ASSERT_NE(board->findChild("Grid6x5"), nullptr);
    EXPECT_EQ(take(".awake"), (Journal{"Board.awake", "Grid6x5.awake"})) << "woken once, in scene order";
}

}  // namespace
