/*
 * Exercises the scene tree through a live engine: which objects count as active, what the
 * scene-wide searches return and in what order, how slash-separated paths match, and what moving
 * an object to another parent does. The tests build small trees with the fixture's make, change
 * flags or parents, and compare the engine's answers with the objects they hold by reference.
 * Where hooks matter, a recorder writes them to a shared journal that take empties, so a test
 * first discards the entries of its own setup and then reads what one step caused.
 */
#include "engine/GameObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;

class GameObjectTest : public enginetest::EngineTest {
protected:
    // Lists the names in the order visitActive reaches them. The visitor returns true each time so
    // that the walk carries on to the end.
    std::vector<std::string> activeOrder() {
        std::vector<std::string> names;
        engine.visitActive([&](GameObject& object) {
            names.push_back(object.name());
            return true;
        });
        return names;
    }
};

TEST_F(GameObjectTest, AnObjectIsActiveInTheSceneOnlyWhenItAndEveryAncestorAre) {
    struct Case {
        const char* name;
        bool grandparent, parent, self;
    };
    // The three flags are the objects' own settings. In "parent hidden" the self flag stays true,
    // so activeSelf is true while activeInScene is false, because true && false && true is false.
    const Case cases[] = {
        {"all shown", true, true, true},      {"self hidden", true, true, false},
        {"parent hidden", true, false, true}, {"grandparent hidden", false, true, true},
        {"all hidden", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& grandparent = make("Grandparent");
        GameObject& parent = make("Parent", &grandparent);
        GameObject& self = make("Self", &parent);
        grandparent.setActive(c.grandparent);
        parent.setActive(c.parent);
        self.setActive(c.self);

        EXPECT_EQ(self.activeSelf(), c.self);
        EXPECT_EQ(self.activeInScene(), c.grandparent && c.parent && c.self);
        // The name search must agree with the flag: "Self" is found exactly when it is active in
        // the scene.
        EXPECT_EQ(engine.find("Self") != nullptr, self.activeInScene());
        // The next round builds objects with the same names. Without the destroy and the frame
        // after it, find("Self") could still meet the shown one from the first round where a
        // hidden one is expected to give null.
        grandparent.destroy();
        engine.runFrame();
    }
}

TEST_F(GameObjectTest, SceneLookupsSeeOnlyActiveObjectsButADirectChildIsFoundHidden) {
    GameObject& menu = make("MenuPanel");
    GameObject& level = make("LevelPanel");
    level.setActive(false);
    GameObject& hiddenTitle = make("Title", &level);
    // The two titles share a name, so their texts are what tells a component search's answers
    // apart.
    hiddenTitle.addComponent<engine::Text>().text = "levels";
    GameObject& shownTitle = make("Title", &menu);
    shownTitle.addComponent<engine::Text>().text = "menu";
    GameObject& hiddenOnly = make("LevelOnly", &level);
    GameObject& locked = make("Locked", &level);
    // Locked is hidden twice over, by its own flag and by its parent, while LevelOnly is hidden by
    // its parent alone.
    locked.setActive(false);

    EXPECT_EQ(engine.find("LevelPanel"), nullptr);
    EXPECT_EQ(engine.find("LevelOnly"), nullptr);
    EXPECT_EQ(engine.find("Title"), &shownTitle);
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_NE(engine.findComponent<engine::Text>(), nullptr);
    EXPECT_EQ(engine.findComponent<engine::Text>()->text, "menu");
    EXPECT_EQ(engine.findComponents<engine::Text>().size(), 1u);

    // Searches that start from an object you already hold ignore the active flags, so a hidden
    // panel's contents can be reached and set up before it is shown.
    EXPECT_EQ(level.findChild("LevelOnly"), &hiddenOnly);
    EXPECT_EQ(level.findChild("Locked"), &locked) << "hidden itself";
    EXPECT_EQ(engine.sceneRoot().findPath("LevelPanel/Locked"), &locked);
    EXPECT_EQ(level.findChild("Missing"), nullptr);
    EXPECT_EQ(level.getComponentInChildren<engine::Text>()->text, "levels");

    // Showing the panel brings LevelOnly and the second title into the scene searches, which
    // raises the count of texts from one to two.
    level.setActive(true);
    EXPECT_EQ(engine.find("LevelOnly"), &hiddenOnly);
    EXPECT_EQ(engine.findComponents<engine::Text>().size(), 2u);
}

TEST_F(GameObjectTest, SceneOrderIsDepthFirstWithChildrenInOrderAndSurvivorsLast) {
    GameObject& kept = make("Kept");
    // Kept is made first yet is expected last, so surviving scene changes outweighs the order of
    // creation.
    kept.keepAcrossScenes();
    GameObject& a = make("A");
    GameObject& a1 = make("A1", &a);
    GameObject& a1a = make("A1a", &a1);
    GameObject& a2 = make("A2", &a);
    GameObject& b = make("B");
    make("B1", &b);
    // The same name deeper in the first branch comes before the shallower one in the second.
    GameObject& deepTwin = make("Twin", &a1a);
    make("Twin", &a2);
    // Both objects get a recorder. The component search follows the same depth-first order, so it
    // answers with the deep twin, which is reached before A2 although A2 sits nearer the root.
    record(deepTwin);
    record(a2);

    EXPECT_EQ(activeOrder(), (std::vector<std::string>{"A", "A1", "A1a", "Twin", "A2", "Twin", "B", "B1", "Kept"}));
    EXPECT_EQ(engine.find("Twin"), &deepTwin);
    EXPECT_EQ(&engine.findComponent<enginetest::Recorder>()->gameObject(), &deepTwin);
    // Sibling indexes count from zero, and A1 holds index 0.
    EXPECT_EQ(a2.siblingIndex(), 1u);
}

TEST_F(GameObjectTest, PathsMatchFromAnyDepth) {
    GameObject& settings = make("SettingPanel");
    GameObject& home = make("Home", &settings);
    // The inner make creates the outer object, so this panel sits one level deeper than the first
    // one and shares its name.
    GameObject& nested = make("SettingPanel", &make("Popups"));
    GameObject& nestedHome = make("Home", &nested);
    make("Home", &make("MenuPanel"));
    GameObject& hidden = make("SettingPanel", &make("Other"));
    GameObject& hiddenHome = make("Home", &hidden);
    hidden.setActive(false);

    struct Case {
        const char* path;
        bool activeOnly;
        std::vector<GameObject*> expected;
    };
    // A path is a chain of parent and child names that may begin at any depth, and matches come in
    // scene order. The first path meets two shown homes; without the active filter the hidden
    // third joins at the end. A leading "Popups" narrows it to one, and the reversed chain matches
    // nothing.
    const std::vector<Case> cases = {
        {"SettingPanel/Home", true, {&home, &nestedHome}},
        {"SettingPanel/Home", false, {&home, &nestedHome, &hiddenHome}},
        {"Popups/SettingPanel/Home", true, {&nestedHome}},
        {"SettingPanel/Missing", true, {}},
        {"Home/SettingPanel", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.activeOnly ? " (active)" : " (all)"));
        EXPECT_EQ(engine.findAllByPath(c.path, c.activeOnly), c.expected);
    }
    EXPECT_EQ(settings.findPath("Home"), &home);
    // The first step of the path already fails here, and the answer is null just as for a missing
    // last step.
    EXPECT_EQ(make("Root").findPath("Missing/Home"), nullptr);
}

TEST_F(GameObjectTest, MovingUnderAHiddenParentDisablesAndMovingBackEnables) {
    GameObject& shown = make("Shown");
    GameObject& hidden = make("Hidden");
    hidden.setActive(false);
    GameObject& mover = make("Mover", &shown);
    record(mover);
    // Throws away the awake and onEnable that adding the recorder caused, so that the journal
    // holds the moves alone.
    take();

    // The mover's own flag is never touched; its new ancestors alone decide that it gets disabled.
    mover.setParent(hidden);
    EXPECT_EQ(take(), (enginetest::Journal{"Mover.onDisable"}));
    EXPECT_EQ(hidden.findChild("Mover"), &mover);
    EXPECT_EQ(shown.childCount(), 0u);

    // Coming back gives onEnable without a second awake, since the component has already woken
    // once.
    mover.setParent(shown);
    EXPECT_EQ(take(), (enginetest::Journal{"Mover.onEnable"}));
}

TEST_F(GameObjectTest, MovingAnObjectUnderItselfOrItsOwnDescendantIsRefusedAndChangesNothing) {
    GameObject& panel = make("Panel");
    GameObject& list = make("List", &panel);
    GameObject& row = make("Row", &list);
    GameObject& cell = make("Cell", &row);
    GameObject& sibling = make("Sibling", &panel);
    GameObject& slot = make("Slot", &sibling);
    record(list);
    take();

    struct Case {
        const char* name;
        GameObject& newParent;
    };
    // The new parents lie zero, one and two levels below the list, so a check that compared only
    // the object itself or its direct children would fail here.
    const Case cases[] = {{"itself", list}, {"its child", row}, {"its grandchild", cell}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.setParent(c.newParent);
        const auto errors = newErrors();
        // Asserted because front() on an empty list is undefined.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find("'List' cannot be moved under '" + c.newParent.name() + "'"), std::string::npos);
        EXPECT_NE(errors.front().find("its own descendant"), std::string::npos);
        EXPECT_EQ(list.parent(), &panel);
        // The indexes show that the list was not taken out and put back: removing and appending it
        // would leave Sibling at 0 and the list at 1.
        EXPECT_EQ(list.siblingIndex(), 0u);
        EXPECT_EQ(sibling.siblingIndex(), 1u);
        EXPECT_EQ(row.parent(), &list);
        EXPECT_TRUE(list.activeInScene());
        EXPECT_TRUE(take().empty());  // neither disabled nor enabled again
    }
    EXPECT_EQ(activeOrder(), (std::vector<std::string>{"Panel", "List", "Row", "Cell", "Sibling", "Slot"}));

    // A scene root has no parent to leave.
    engine.sceneRoot().setParent(panel);
    EXPECT_EQ(newErrors().size(), 1u);
    EXPECT_EQ(panel.parent(), &engine.sceneRoot());

    // Under its sibling's child, whose ancestors include its own parent, is no cycle.
    list.setParent(slot);
    EXPECT_TRUE(newErrors().empty());
    EXPECT_EQ(list.parent(), &slot);
}

}  // namespace
