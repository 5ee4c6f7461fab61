#pragma once
// What the engine's tests share: an engine on the headless backend with folders of its
// own (removed with it), and a component that writes every hook it receives into a journal, so that a test
// reads the order in which things happened ("Board.awake", "Tile.start", ...).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "support/TempFolder.h"

namespace enginetest {

using Journal = std::vector<std::string>;

/// Writes "<object>.<hook>" into the journal on each hook, then runs `on[hook]` if set
/// (hooks: awake, onEnable, start, update, onDisable, onDestroy, pause, resume).
class Recorder : public engine::Component {
public:
    explicit Recorder(Journal& journal) : journal_(journal) {}

    std::map<std::string, std::function<void()>, std::less<>> on;

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }

private:
    void note(std::string_view hook) {
        journal_.push_back(gameObject().name() + "." + std::string(hook));
        if (auto it = on.find(hook); it != on.end() && it->second) it->second();
    }

    Journal& journal_;
};

/// The headless backend; writes "draw" into the journal on each frame's drawing when
/// `journalDrawing` is set.
class JournalBackend : public engine::HeadlessBackend {
public:
    explicit JournalBackend(Journal& journal) : journal_(journal) {}

    bool journalDrawing = false;

    void draw(engine::Engine& engine) override {
        if (journalDrawing) journal_.push_back("draw");
        HeadlessBackend::draw(engine);
    }

private:
    Journal& journal_;
};

/// An engine on 1/60 s headless frames with a fixed seed, and helpers to build and read.
class EngineTest : public ::testing::Test {
protected:
    /// A live object at the end of `parent`'s children (the scene root when null).
    engine::GameObject& make(std::string name, engine::GameObject* parent = nullptr) {
        return engine.createObject(std::move(name), parent);
    }
    /// A detached child while a scene or template is being built.
    static engine::GameObject& child(engine::GameObject& parent, std::string name) {
        return parent.addChild(std::move(name));
    }
    Recorder& record(engine::GameObject& object) { return object.addComponent<Recorder>(journal); }

    /// Register `builder` as the scene `name` and build it now.
    void buildScene(const std::string& name, engine::SceneBuilder builder) {
        engine.registerScene(name, std::move(builder));
        ASSERT_TRUE(engine.loadSceneNow(name));
    }

    /// The journal so far; the journal starts again empty.
    Journal take() { return std::exchange(journal, {}); }
    /// Only the entries of the journal so far that contain `text` ("Tile.", ".awake");
    /// the journal starts again empty.
    Journal take(std::string_view text) {
        Journal kept;
        for (auto& entry : take()) {
            if (entry.find(text) != std::string::npos) kept.push_back(std::move(entry));
        }
        return kept;
    }

    /// Error lines written since the previous call.
    std::vector<std::string> newErrors() {
        std::vector<std::string> errors;
        for (auto& line : log.takeNew()) {
            if (line.starts_with("[error]")) errors.push_back(std::move(line));
        }
        return errors;
    }

    std::uint64_t frame() const { return engine.time().frameCount; }

    Journal journal;
    testsupport::TempFolder folder{"engine"};
    engine::Paths paths = folder.enginePaths();
    engine::Log log;
    JournalBackend backend{journal};
    engine::Engine engine{backend, log, engine::EngineOptions{paths, 7}};
};

}  // namespace enginetest
