// Routines: when each kind of wait resumes, and what ends a routine.

#include "engine/Routine.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Routine;
using engine::Time;
using enginetest::Journal;

// Stamps an entry with the frame in which it is written: "tick" in frame 2 becomes "tick@2".
std::string at(const std::string& label, const Time& time) { return label + "@" + std::to_string(time.frameCount); }

Routine beforeAndAfterAFrame(Journal& journal) {
    journal.push_back("before");
    co_await engine::NextFrame{};
    journal.push_back("after");
}

// The label is taken by value because the coroutine outlives the call that made it. The journal
// and the time stay references, so they must outlive the routine. After its last entry the routine
// still waits one frame before it ends.
Routine everyFrame(Journal& journal, std::string label, const Time& time, int count) {
    for (int i = 0; i < count; ++i) {
        journal.push_back(at(label, time));
        co_await engine::NextFrame{};
    }
}

Routine afterSeconds(Journal& journal, double seconds, const Time& time) {
    co_await engine::WaitForSeconds{seconds};
    journal.push_back(at("resumed", time));
}

Routine atEndOfFrames(Journal& journal, const Time& time, int count) {
    for (int i = 0; i < count; ++i) {
        co_await engine::WaitForEndOfFrame{};
        journal.push_back(at("end", time));
    }
}

// Crosses two kinds of wait, so the second one is requested while the engine is already resuming
// routines.
Routine nextFrameThenEndOfFrame(Journal& journal, const Time& time) {
    co_await engine::NextFrame{};
    journal.push_back(at("routineStep", time));
    co_await engine::WaitForEndOfFrame{};
    journal.push_back(at("end", time));
}

// Counts how often the engine asks it. The counter belongs to the test, which can go on reading it
// after the wait itself is gone.
class CountedWait : public engine::CustomWait {
public:
    CountedWait(int& asked, int releaseOnAsk) : asked_(asked), releaseOnAsk_(releaseOnAsk) {}
    // The count goes up before the comparison: with releaseOnAsk 3, the first and second asks
    // return true and the third returns false, which releases the routine.
    bool keepWaiting() override { return ++asked_ < releaseOnAsk_; }

private:
    int& asked_;
    int releaseOnAsk_;
};

Routine customWait(Journal& journal, int& asked, int releaseOnAsk, const Time& time) {
    // As a local of the coroutine the wait lives in its frame, so it remains valid while the
    // routine is suspended on it.
    CountedWait wait{asked, releaseOnAsk};
    co_await wait;
    journal.push_back(at("resumed", time));
}

Routine untilFlag(Journal& journal, std::function<bool()> done, const Time& time) {
    engine::WaitUntil wait{std::move(done)};
    co_await wait;
    journal.push_back(at("resumed", time));
}

// The board's hint reveal: the first one to finish stops every reveal still running.
Routine reveal(Component& owner, Journal& journal, std::string label, double seconds) {
    journal.push_back(label + ".shown");
    co_await engine::WaitForSeconds{seconds};
    journal.push_back(label + ".hidden");
    // This also stops the routine that is running. It is not cut off here but goes on to its next
    // suspension or its end, so the ".done" entry is still written.
    owner.stopRoutine("reveal");
    journal.push_back(label + ".done");
}

Routine stopsItself(Component& owner, Journal& journal) {
    journal.push_back("self.first");
    owner.stopRoutine("self");
    journal.push_back("self.untilTheNextWait");
    // The stop requested above takes hold at this wait, so the routine is not resumed past it.
    co_await engine::NextFrame{};
    journal.push_back("self.never");
}

// Placed in a coroutine, its destructor runs when the coroutine frame is destroyed, which makes
// the release visible to a test. The flag must outlive that frame.
struct FrameGuard {
    bool& destroyed;
    ~FrameGuard() { destroyed = true; }
};

// The loop has no exit, so the guard can fire only when the engine destroys the suspended frame.
Routine loopWithGuard(Journal& journal, std::string label, bool& frameDestroyed) {
    FrameGuard guard{frameDestroyed};
    for (;;) {
        journal.push_back(label);
        co_await engine::NextFrame{};
    }
}

// The wait puts the exception inside a frame step instead of inside the startRoutine call.
Routine throwsAfterAFrame() {
    co_await engine::NextFrame{};
    throw std::runtime_error("lost the tile");
}

// Owns routines and writes nothing itself, so the journal holds only what routines wrote.
class Runner : public Component {};

class RoutineTest : public enginetest::EngineTest {
protected:
    Runner& owner(const std::string& name = "Owner", GameObject* parent = nullptr) {
        return make(name, parent).addComponent<Runner>();
    }
    // Counts whole entries, not prefixes, so the frame number is part of what is matched.
    long count(const Journal& entries, const std::string& entry) {
        return std::count(entries.begin(), entries.end(), entry);
    }
};

TEST_F(RoutineTest, ARoutineRunsToItsFirstWaitWhenStarted) {
    auto& board = owner();
    board.startRoutine("step", beforeAndAfterAFrame(journal));
    EXPECT_EQ(take(), (Journal{"before"}));
    EXPECT_TRUE(board.isRoutineRunning("step"));

    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"after"}));
    EXPECT_FALSE(board.isRoutineRunning("step"));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameFromTheFrameAfterTheWait) {
    auto& board = record(make("Board"));
    board.on["update"] = [&] {
        // The first entry is written at once in frame 2. The wait must not be satisfied by the
        // routine step of that same frame, so the next entries fall in frames 3 and 4.
        if (frame() == 2) board.startRoutine("tick", everyFrame(journal, "tick", engine.time(), 3));
    };
    engine.runFrames(6);
    EXPECT_EQ(take("tick"), (Journal{"tick@2", "tick@3", "tick@4"}));
}

TEST_F(RoutineTest, WaitForSecondsCountsScaledTime) {
    // Zero is free to mean "never" because even a wait of no time takes one frame.
    constexpr std::uint64_t kNever = 0;
    struct Case {
        const char* name;
        double seconds;
        float timeScale;
        std::uint64_t framesToResume;
    };
    // The numbers follow from 60 frames per second: 0.1 s is 6 frames, and at half speed each
    // frame adds only 1/120 s, which makes 12. The case with scale 0 has to stay last, as its
    // waiting routine is used again after the loop.
    const Case cases[] = {
        {"a tenth of a second is six frames", 0.1, 1, 6},           {"one second is sixty frames", 1.0, 1, 60},
        {"no time at all still waits for the next frame", 0, 1, 1}, {"half speed doubles the frames", 0.1, 0.5f, 12},
        {"a time scale of 0 holds the wait", 0.1, 0, kNever},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setTimeScale(c.timeScale);
        auto& waiter = owner(c.name);
        // The condition below ends on any journal entry, so what was written while making the
        // object has to be drained first.
        take();
        const std::uint64_t startFrame = frame();
        waiter.startRoutine("wait", afterSeconds(journal, c.seconds, engine.time()));
        const bool resumed = engine.runUntil([&] { return !journal.empty(); }, 300);
        if (c.framesToResume == kNever) {
            EXPECT_FALSE(resumed);
        } else {
            ASSERT_TRUE(resumed);
            EXPECT_EQ(take("resumed"), (Journal{"resumed@" + std::to_string(startFrame + c.framesToResume)}));
        }
    }
    // The held wait goes on once time runs again.
    engine.setTimeScale(1);
    const std::uint64_t released = frame();
    engine.runFrames(6);
    // Six full frames are still needed, so no time was counted towards the wait while the scale
    // was 0.
    EXPECT_EQ(take("resumed"), (Journal{"resumed@" + std::to_string(released + 6)}));
}

TEST_F(RoutineTest, WaitForEndOfFrameResumesAfterDrawingInTheSameFrame) {
    backend.journalDrawing = true;
    auto& camera = record(make("Camera"));
    camera.on["update"] = [&] {
        if (frame() == 2) camera.startRoutine("shot", atEndOfFrames(journal, engine.time(), 2));
    };
    // Frame 1 passes and is drained before the routine starts in frame 2.
    engine.runFrame();
    take();
    engine.runFrames(2);
    // Each "end" entry follows "draw" with the same frame number. Asking again at the end of frame
    // 2 must wait for the end of frame 3, not resume at once.
    EXPECT_EQ(take(), (Journal{"Camera.update", "draw", "end@2", "Camera.update", "draw", "end@3"}));

    // Awaited by a routine resumed in the frame's routine step: still that frame.
    camera.startRoutine("late", nextFrameThenEndOfFrame(journal, engine.time()));
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Camera.update", "routineStep@4", "draw", "end@4"}));
}

TEST_F(RoutineTest, ACustomWaitIsAskedOncePerFrameFromTheNextFrame) {
    auto& board = owner();
    take();
    int asked = 0;
    board.startRoutine("custom", customWait(journal, asked, 3, engine.time()));
    // Starting the routine reaches the wait but does not ask it yet.
    EXPECT_EQ(asked, 0);

    for (int expected = 1; expected <= 3; ++expected) {
        engine.runFrame();
        EXPECT_EQ(asked, expected);
    }
    EXPECT_EQ(take("resumed"), (Journal{"resumed@3"}));
    engine.runFrames(3);
    // Once released, the wait is not asked again.
    EXPECT_EQ(asked, 3);
}

TEST_F(RoutineTest, WaitUntilResumesInTheFrameItsTestFirstHoldsButNeverAtOnce) {
    auto& board = record(make("Board"));
    bool downloaded = true;
    board.startRoutine("already", untilFlag(
                                      journal, [&] { return downloaded; }, engine.time()));
    // The test already holds, yet the routine stays suspended until the next frame's routine step.
    EXPECT_EQ(take("resumed"), Journal{});
    engine.runFrame();
    EXPECT_EQ(take("resumed"), (Journal{"resumed@1"}));

    downloaded = false;
    board.on["update"] = [&] {
        // Updates run before the routine step, so a flag set in frame 4's update is seen in frame
        // 4 and not in frame 5.
        if (frame() == 4) downloaded = true;
    };
    board.startRoutine("later", untilFlag(
                                    journal, [&] { return downloaded; }, engine.time()));
    engine.runFrames(5);
    EXPECT_EQ(take("resumed"), (Journal{"resumed@4"}));
}

TEST_F(RoutineTest, StoppingByNameEndsEveryRoutineOfThatNameOnThatComponentOnly) {
    auto& board = owner("Board");
    auto& other = owner("Other");
    const Time& time = engine.time();
    // Two routines share a name on one component, and another component uses that name too, which
    // separates "all of that name" from "on that component only".
    board.startRoutine("blink", everyFrame(journal, "board.blink1", time, 100));
    board.startRoutine("blink", everyFrame(journal, "board.blink2", time, 100));
    board.startRoutine("pulse", everyFrame(journal, "board.pulse", time, 100));
    other.startRoutine("blink", everyFrame(journal, "other.blink", time, 100));
    engine.runFrame();
    take();

    board.stopRoutine("blink");
    EXPECT_FALSE(board.isRoutineRunning("blink"));
    engine.runFrames(2);
    const Journal entries = take();
    // The stop came after frame 1, so an entry stamped with frame 2 would show that a stopped
    // routine ran again.
    EXPECT_EQ(count(entries, "board.blink1@2") + count(entries, "board.blink2@2"), 0);
    EXPECT_EQ(count(entries, "board.pulse@3"), 1);
    EXPECT_EQ(count(entries, "other.blink@3"), 1);
    EXPECT_TRUE(other.isRoutineRunning("blink"));

    board.stopAllRoutines();
    engine.runFrame();
    const Journal afterAll = take();
    EXPECT_EQ(count(afterAll, "board.pulse@4"), 0);
    EXPECT_EQ(count(afterAll, "other.blink@4"), 1);
}

TEST_F(RoutineTest, ARoutineStopsItselfAndTheOthersOfItsName) {
    auto& board = owner("Board");
    take();
    board.startRoutine("reveal", reveal(board, journal, "first", 0.5));
    // At 60 frames per second the first reveal hides after 30 frames. The second starts 10 frames
    // later and would hide at frame 40, so it is still waiting when the first one stops them both.
    // The 60 further frames go well past that point.
    engine.runFrames(10);
    board.startRoutine("reveal", reveal(board, journal, "second", 0.5));
    engine.runFrames(60);
    EXPECT_EQ(take(), (Journal{"first.shown", "second.shown", "first.hidden", "first.done"}));
    EXPECT_FALSE(board.isRoutineRunning("reveal"));

    board.startRoutine("self", stopsItself(board, journal));
    engine.runFrames(2);
    EXPECT_EQ(take("self"), (Journal{"self.first", "self.untilTheNextWait"}));
}

TEST_F(RoutineTest, HidingOrDestroyingTheObjectEndsItsRoutinesForGood) {
    struct Case {
        const char* name;
        // Each case receives both objects and acts on one, so ending a routine through its parent
        // is tested like ending it directly.
        std::function<void(GameObject& self, GameObject& parent)> end;
        bool destroyed;
    };
    const Case cases[] = {
        {"hiding the object", [](GameObject& self, GameObject&) { self.setActive(false); }, false},
        {"hiding its parent", [](GameObject&, GameObject& parent) { parent.setActive(false); }, false},
        {"destroying the object", [](GameObject& self, GameObject&) { self.destroy(); }, true},
        {"destroying its parent", [](GameObject&, GameObject& parent) { parent.destroy(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = make("Parent");
        auto& runner = owner("Runner", &parent);
        // The guard inside the routine writes to this variable, so the routine has to be gone
        // before this pass of the loop ends.
        bool frameDestroyed = false;
        runner.startRoutine("loop", loopWithGuard(journal, "loop", frameDestroyed));
        engine.runFrame();
        take();

        c.end(runner.gameObject(), parent);
        // Destruction waits for the end of the frame, so the routine may run once more.
        engine.runFrame();
        take();
        engine.runFrames(2);
        EXPECT_EQ(take("loop"), Journal{});
        EXPECT_TRUE(frameDestroyed) << "the coroutine frame is freed";

        if (!c.destroyed) {
            // Either object may have been hidden, so both are shown again. Otherwise a silent
            // routine would prove nothing.
            runner.gameObject().setActive(true);
            parent.setActive(true);
            engine.runFrames(2);
            EXPECT_EQ(take("loop"), Journal{}) << "showing it again does not bring it back";
            EXPECT_FALSE(runner.isRoutineRunning("loop"));
            // Removes the objects so that the next case starts without these.
            parent.destroy();
            engine.runFrame();
        }
        take();
    }
}

TEST_F(RoutineTest, ARoutineStartedByAnAwakeThatHidesItsObjectEndsToo) {
    GameObject& panel = make("Panel");
    // Hiding the panel before adding the component holds back its awake until the panel is shown,
    // which leaves time to install the handler below.
    panel.setActive(false);
    auto& controller = panel.addComponent<enginetest::Recorder>(journal);
    bool frameDestroyed = false;
    controller.on["awake"] = [&] {
        controller.startRoutine("loop", loopWithGuard(journal, "loop", frameDestroyed));
        panel.setActive(false);  // before its onEnable has run
    };
    panel.setActive(true);
    // The single entry comes from the run to the first wait, inside startRoutine. The object is
    // hidden right after, so no frame may resume the routine.
    EXPECT_EQ(take("loop"), (Journal{"loop"}));
    engine.runFrames(3);
    EXPECT_EQ(take("loop"), Journal{});
    EXPECT_FALSE(controller.isRoutineRunning("loop"));
    EXPECT_TRUE(frameDestroyed);
}

TEST_F(RoutineTest, StoppingARoutineFreesItsFrame) {
    auto& board = owner();
    bool frameDestroyed = false;
    board.startRoutine("loop", loopWithGuard(journal, "loop", frameDestroyed));
    board.stopRoutine("loop");
    // The check comes after a frame, so the engine may free a stopped routine during that frame
    // rather than inside stopRoutine.
    engine.runFrame();
    EXPECT_TRUE(frameDestroyed);
}

TEST_F(RoutineTest, ARoutineCannotStartOnAHiddenObject) {
    GameObject& hidden = make("Hidden");
    hidden.setActive(false);
    auto& component = hidden.addComponent<Runner>();
    component.startRoutine("step", beforeAndAfterAFrame(journal));
    engine.runFrames(2);
    // Not even "before" is written, so the refused routine does not run up to its first wait.
    EXPECT_EQ(take(), Journal{});
    EXPECT_FALSE(component.isRoutineRunning("step"));
    EXPECT_TRUE(log.contains("routine 'step' not started"));
}

TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndEndsWhileOthersGoOn) {
    auto& board = owner();
    board.startRoutine("broken", throwsAfterAFrame());
    // Started after the broken routine, so the exception must not keep later routines from being
    // resumed in the same frame.
    board.startRoutine("tick", everyFrame(journal, "tick", engine.time(), 3));
    engine.runFrames(3);
    EXPECT_TRUE(log.contains("routine 'broken' threw: lost the tile"));
    EXPECT_FALSE(board.isRoutineRunning("broken"));
    EXPECT_EQ(take("tick"), (Journal{"tick@0", "tick@1", "tick@2"}));
}

}  // namespace
