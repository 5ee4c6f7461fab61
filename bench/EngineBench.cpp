// The engine core on the headless backend, without drawing: one frame of an idle screen,
// the resumption of a routine, and the instantiation of a board template.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"

namespace {

using engine::GameObject;

/// A controller whose update has nothing to do this frame, as most have on an idle screen.
class IdleController : public engine::Component {
protected:
    void update() override {}
};

/// One per tile of the board template: remembers its place, as a tile does.
class BenchTile : public engine::Component {
public:
    int index = 0;

protected:
    void awake() override { benchmark::DoNotOptimize(index); }
};

struct BenchEngine {
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine{backend, log, engine::EngineOptions{{}, 1}};
};

constexpr int kIdleSceneObjects = 500;

// A menu-like screen: a board of 30 tiles, a header, and panels of rows with labels,
// icons and buttons; a third of the panels are hidden pop-ups, as on a real screen.
void buildIdleScene(GameObject& root) {
    int made = 0;
    auto add = [&made](GameObject& parent, const std::string& name) -> GameObject& {
        ++made;
        return parent.addChild(name);
    };
    GameObject& canvas = add(root, "Canvas");
    canvas.addComponent<IdleController>();

    GameObject& board = add(canvas, "Board");
    board.addComponent<engine::GridLayout>().columns = 6;
    board.addComponent<IdleController>();
    for (int i = 0; i < 30; ++i) {
        GameObject& tile = add(board, "Tile");
        tile.addComponent<engine::Image>();
        tile.addComponent<engine::Button>().addPressAction([] {});
        add(tile, "Picture").addComponent<engine::PictureDisplay>();
    }
    GameObject& header = add(canvas, "Header");
    header.addComponent<engine::Image>();
    for (const char* name : {"LevelNo", "Timer", "Moves"}) add(header, name).addComponent<engine::Text>().text = "0";

    for (int panelIndex = 0; made < kIdleSceneObjects; ++panelIndex) {
        GameObject& panel = add(canvas, "Panel" + std::to_string(panelIndex));
        panel.addComponent<engine::Image>();
        if (panelIndex % 3 == 2) panel.setActive(false);
        if (panelIndex % 4 == 0) panel.addComponent<IdleController>();
        for (int row = 0; row < 10 && made < kIdleSceneObjects; ++row) {
            GameObject& line = add(panel, "Row");
            line.addComponent<engine::Image>();
            if (made < kIdleSceneObjects) add(line, "Label").addComponent<engine::Text>().text = "Level";
            if (made < kIdleSceneObjects) add(line, "Icon").addComponent<engine::Image>();
            if (row % 3 == 0 && made < kIdleSceneObjects) {
                GameObject& action = add(line, "Button");
                action.addComponent<engine::Button>().addPressAction([] {});
                action.addComponent<engine::Text>().text = "Play";
            }
        }
    }
}

int countObjects(engine::Engine& engine) {
    int count = 0;
    engine.visitAll([&count](GameObject&) {
        ++count;
        return true;
    });
    return count;
}

void BM_IdleSceneFrame(benchmark::State& state) {
    BenchEngine bench;
    bench.engine.registerScene("Idle", buildIdleScene);
    bench.engine.loadSceneNow("Idle");
    bench.engine.runFrames(2);  // past the start hooks
    for (auto _ : state) bench.engine.runFrame();
    state.counters["objects"] = countObjects(bench.engine);
}
BENCHMARK(BM_IdleSceneFrame);

void BM_EmptyFrame(benchmark::State& state) {
    BenchEngine bench;
    for (auto _ : state) bench.engine.runFrame();
}
BENCHMARK(BM_EmptyFrame);

engine::Routine everyFrame(std::uint64_t& resumes) {
    for (;;) {
        ++resumes;
        co_await engine::NextFrame{};
    }
}

// Many routines on one component, so that a frame is mostly their resumption; the time
// per item is the cost of one resume plus a share of the frame.
void BM_RoutineResume(benchmark::State& state) {
    BenchEngine bench;
    auto& owner = bench.engine.createObject("Owner").addComponent<IdleController>();
    std::uint64_t resumes = 0;
    for (int64_t i = 0; i < state.range(0); ++i) owner.startRoutine("tick", everyFrame(resumes));
    for (auto _ : state) bench.engine.runFrame();
    benchmark::DoNotOptimize(resumes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoutineResume)->Arg(1)->Arg(1000);

// The 6 x 5 board: a grid root and 30 tiles with one component each.
void BM_TemplateInstantiation(benchmark::State& state) {
    BenchEngine bench;
    bench.engine.registerTemplate("Prefabs/Grid/Grid6x5", [](GameObject& root) {
        root.addComponent<engine::GridLayout>().columns = 6;
        for (int i = 0; i < 30; ++i) root.addChild("Tile" + std::to_string(i)).addComponent<BenchTile>().index = i;
    });
    GameObject& container = bench.engine.createObject("Container");
    std::vector<engine::Handle<GameObject>> made;
    for (auto _ : state) {
        made.push_back(bench.engine.instantiate("Prefabs/Grid/Grid6X5", &container));
        if (made.size() == 64) {
            state.PauseTiming();
            for (auto& copy : made) copy->destroy();
            bench.engine.runFrame();
            made.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TemplateInstantiation);

}  // namespace
