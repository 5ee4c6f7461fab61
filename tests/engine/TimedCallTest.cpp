// Repeating timed calls: first after a delay, then every period of scaled time, until
// cancelled or their component is gone.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::Component;
using enginetest::Journal;

class Caller : public Component {};

class TimedCallTest : public enginetest::EngineTest {
protected:
    Caller& caller(const std::string& name = "Caller") { return make(name).addComponent<Caller>(); }
    // The frame number is read when the returned function runs, not when it is made, so an entry
    // such as "tick@60" tells when the call came.
    std::function<void()> note(const std::string& label) {
        return [this, label] { journal.push_back(label + "@" + std::to_string(frame())); };
    }
    // Builds the entries note would write for these frames, so expectations can be given as plain
    // numbers: "tick" with {6, 12} gives "tick@6" and "tick@12".
    static Journal at(const std::string& label, const std::vector<std::uint64_t>& frames) {
        Journal entries;
        for (auto f : frames) entries.push_back(label + "@" + std::to_string(f));
        return entries;
    }
};

TEST_F(TimedCallTest, TheFirstCallComesAfterTheDelayThenOneEveryPeriod) {
    struct Case {
        const char* name;
        double delay, period;
        std::uint64_t frames;
        std::vector<std::uint64_t> callFrames;  // counted from the frame the call was set up
    };
    // Frames last 1/60 of a second, so a delay of 1.0 is 60 frames and a period of 0.5 is 30. That
    // gives 60, 90 and 120, and the next call at 150 falls outside the 130 frames run. With no
    // delay the first call waits for frame 1, but later ones still count from the start: 15, not
    // 16.
    const std::vector<Case> cases = {
        {"a second, then every half second", 1.0, 0.5, 130, {60, 90, 120}},
        {"a tenth of a second is every sixth frame", 0.1, 0.1, 30, {6, 12, 18, 24, 30}},
        {"no delay: the next frame, then every period", 0, 0.25, 60, {1, 15, 30, 45, 60}},
        {"no period: once", 0.5, 0, 120, {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine's frame count carries on from case to case, so the expected frames are
        // shifted by this start.
        const std::uint64_t start = frame();
        caller(c.name).invokeRepeating("tick", note("tick"), c.delay, c.period);
        engine.runFrames(c.frames);
        std::vector<std::uint64_t> expected;
        for (auto f : c.callFrames) expected.push_back(start + f);
        EXPECT_EQ(take(), at("tick", expected));
        // Ends this case's repeating call, which would otherwise go on writing to the journal
        // during the next case.
        engine.find(c.name)->destroy();
        engine.runFrame();
    }
}

TEST_F(TimedCallTest, TheCallsFollowScaledTime) {
    auto& timer = caller();
    engine.setTimeScale(0);
    timer.invokeRepeating("tick", note("tick"), 0.1, 0.1);
    engine.runFrames(100);
    EXPECT_EQ(take(), Journal{});

    engine.setTimeScale(0.5f);
    engine.runFrames(24);
    // The 100 stopped frames bring the call no closer. At half speed 0.1 seconds takes 12 frames,
    // which puts the calls at 100 + 12 and 100 + 24.
    EXPECT_EQ(take(), at("tick", {112, 124}));
}

TEST_F(TimedCallTest, CancellingByNameEndsOnlyTheCallsOfThatName) {
    auto& timer = caller();
    timer.invokeRepeating("tick", note("tick"), 0, 0.1);
    timer.invokeRepeating("tock", note("tock"), 0, 0.1);
    auto& other = caller("Other");
    other.invokeRepeating("tick", note("other"), 0, 0.1);
    engine.runFrame();
    // Throws away the first calls, made in frame 1, so the journal below holds only what comes
    // after the cancel.
    take();

    timer.cancelInvoke("tick");
    EXPECT_FALSE(timer.isInvoking("tick"));
    EXPECT_TRUE(timer.isInvoking("tock"));
    EXPECT_TRUE(other.isInvoking("tick"));
    engine.runFrames(6);
    // The period of 0.1 is six frames counted from the start, so frames 2 to 7 hold one call for
    // each remaining timer, at frame 6.
    EXPECT_EQ(take(), (Journal{"tock@6", "other@6"}));
}

TEST_F(TimedCallTest, ACallMayCancelItself) {
    auto& timer = caller();
    timer.invokeRepeating(
        "once",
        [&] {
            journal.push_back("called");
            // Cancels the entry while its own function is still running. Left in place, it would
            // be called again at frame 6 and every sixth frame after that.
            timer.cancelInvoke("once");
        },
        0, 0.1);
    engine.runFrames(30);
    EXPECT_EQ(take(), (Journal{"called"}));
}

TEST_F(TimedCallTest, TheCallsEndWithTheirComponent) {
    auto& timer = caller();
    timer.invokeRepeating("tick", note("tick"), 0, 1.0 / 60);
    engine.runFrames(2);
    timer.gameObject().destroy();
    engine.runFrame();  // still there for this frame
    // Destroying takes effect at the end of the frame, so the call still comes in frame 3 and then
    // no more.
    EXPECT_EQ(take(), at("tick", {1, 2, 3}));
    engine.runFrames(5);
    EXPECT_EQ(take(), Journal{});
}

TEST_F(TimedCallTest, ACallThatThrowsIsLoggedAndKeepsItsSchedule) {
    caller("Loader").invokeRepeating(
        "load",
        [&] {
            journal.push_back("load");
            throw std::runtime_error("no network");
        },
        0, 0.1);
    engine.runFrames(12);
    // Calls fall in frames 1, 6 and 12. A schedule dropped by the exception would leave a single
    // entry.
    EXPECT_EQ(take(), (Journal{"load", "load", "load"}));
    EXPECT_TRUE(log.contains("repeating call on 'Loader' threw: no network"));
}

}  // namespace
