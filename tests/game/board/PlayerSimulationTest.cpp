// Are the boards' budgets right? Two simulated players play every level through the real
// board, frame by frame, at one press a second:
//   - a careful player, who remembers every face it has seen: it completes a known pair
//     when it has one, otherwise turns an unseen tile and then its known twin or another
//     unseen tile. It must win every level in every mode, on every seed.
//   - a careless player, who presses tiles at random. It should lose the countdown and
//     the move budget nearly always.
// The test prints the measured distribution (the table in docs/playing.md). More seeds:
// LUMAPIP_SIMULATION_SEEDS=1000.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>

#include <fmt/format.h>

#include "engine/Png.h"
#include "tests/game/GameSceneFixture.h"

namespace {

// Frames of a second, a press in each: the board's routines (bursts, the pop-up) wait
// less than a frame, so they are done before the next press, as they are at real speed.
constexpr double kFrameSeconds = 1.0;
constexpr int kFramesPerPress = 1;

// Tiny pictures: the play does not care how faces look, and the scene starts faster.
class PlayerSimulationTest : public gametest::GameSceneTest {
protected:
    PlayerSimulationTest() : GameSceneTest(kFrameSeconds, false) {
        std::filesystem::create_directories(folders.textures());
        for (int n = 1; n <= 32; ++n) {
            std::vector<std::uint8_t> rgba(4 * 4 * 4, static_cast<std::uint8_t>(n * 7));
            auto png = engine::encodePng(4, 4, rgba, 4);
            std::ofstream(folders.textures() / folders.picture(n), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }

    struct Run {
        bool won = false;
        int presses = 0;
        float seconds = 0;  // the elapsed clock at the end ("NoTimeLimit")
    };

    bool over() const {
        return board().matchesAchieved == board().targetMatch || ui().LoosePopUp->activeSelf() ||
               !board().gameObject().activeSelf();
    }
    void pressAtPace(std::size_t i) {
        ASSERT_TRUE(pressable(i)) << "tile " << i;
        press(i);
        engine.runFrames(kFramesPerPress - 1);
    }

    Run careful(const std::string& mode, int level) {
        play(mode, level);
        std::map<std::size_t, int> seen;  // faces seen and not yet matched
        std::set<std::size_t> matched;
        Run run;
        auto turn = [&](std::size_t i) {
            pressAtPace(i);
            ++run.presses;
            EXPECT_TRUE(faceUp(i) || over());  // only what was shown is remembered
            seen[i] = tile(i).instanceId;
            return seen[i];
        };
        auto unseen = [&](std::size_t except) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < tileCount(); ++i) {
                if (i != except && !seen.count(i) && !matched.count(i)) return i;
            }
            return std::nullopt;
        };
        auto twinOf = [&](std::size_t i) -> std::optional<std::size_t> {
            for (const auto& [j, id] : seen) {
                if (j != i && id == seen.at(i)) return j;
            }
            return std::nullopt;
        };
        while (!over() && run.presses < 10000) {
            std::optional<std::size_t> first, second;
            for (const auto& [i, id] : seen) {
                if (auto twin = twinOf(i)) {
                    // Start with the one that is face down: the other may still be up from a miss.
                    first = pressable(i) ? i : *twin;
                    second = first == i ? *twin : i;
                    break;
                }
            }
            if (!first) first = unseen(tileCount());
            if (!first) break;
            turn(*first);
            if (over()) break;
            if (!second) second = twinOf(*first);
            if (!second) second = unseen(*first);
            if (!second) break;
            turn(*second);
            if (seen.at(*first) == seen.at(*second)) {
                matched.insert({*first, *second});
                seen.erase(*first);
                seen.erase(*second);
            }
        }
        engine.runFrames(4);
        run.won = ui().TriviaScreen->activeSelf();
        run.seconds = clock().timer;
        return run;
    }

    Run careless(const std::string& mode, int level, std::uint64_t seed) {
        play(mode, level);
        std::mt19937_64 hands(seed * 7919 + static_cast<std::uint64_t>(level));
        Run run;
        while (!over() && run.presses < 10000) {
            std::vector<std::size_t> choices;
            for (std::size_t i = 0; i < tileCount(); ++i) {
                if (pressable(i)) choices.push_back(i);
            }
            pressAtPace(choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(hands)]);
            ++run.presses;
        }
        engine.runFrames(4);
        run.won = ui().TriviaScreen->activeSelf();
        return run;
    }
};

int seedCount() {
    const char* text = std::getenv("LUMAPIP_SIMULATION_SEEDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 10;
}

template <class T>
T percentile(std::vector<T> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

TEST_F(PlayerSimulationTest, ACarefulPlayerWinsEveryLevelAndACarelessOneLosesNearlyAlways) {
    const int seeds = seedCount();
    std::cout << fmt::format("{} seeds per level, one press a second\n", seeds)
              << "| level | grid | moves | seconds | careful presses min/median/p90/max | careful seconds median/max"
                 " | careless wins: moves | careless wins: time |\n|---|---|---|---|---|---|---|---|\n";
    for (int level = 1; level <= 10; ++level) {
        const scenes::BoardTemplate& t = *scenes::boardForLevel(level);
        std::vector<int> presses;
        std::vector<float> times;
        int carelessMoves = 0, carelessTime = 0;
        for (int s = 1; s <= seeds; ++s) {
            const auto seed = static_cast<std::uint64_t>(s);
            makeEngine(seed);
            const Run elapsed = careful("NoTimeLimit", level);
            ASSERT_TRUE(elapsed.won) << "level " << level << " seed " << s;
            presses.push_back(elapsed.presses);
            times.push_back(elapsed.seconds);
            // The same seed deals the same board in every mode.
            makeEngine(seed);
            EXPECT_TRUE(careful("LimitedTries", level).won) << "out of moves: level " << level << " seed " << s;
            makeEngine(seed);
            EXPECT_TRUE(careful("TimeChallenge", level).won) << "out of time: level " << level << " seed " << s;
            makeEngine(seed);
            carelessMoves += careless("LimitedTries", level, seed).won;
            makeEngine(seed);
            carelessTime += careless("TimeChallenge", level, seed).won;
        }
        std::cout << fmt::format("| {} | {} | {} | {} | {}/{}/{}/{} | {:.0f}/{:.0f} | {:.0f} % | {:.0f} % |\n", level,
                                 t.gridName, t.noOfMoves, t.timerValue, percentile(presses, 0),
                                 percentile(presses, 0.5), percentile(presses, 0.9), percentile(presses, 1),
                                 percentile(times, 0.5), percentile(times, 1), 100.0 * carelessMoves / seeds,
                                 100.0 * carelessTime / seeds);
        EXPECT_EQ(t.noOfMoves % 2, 0) << "a pair takes two presses: an odd last move is wasted";
        // Whatever the deal, the careful player needs at most 4 x pairs - 2 presses.
        EXPECT_GE(t.noOfMoves, 4 * t.pairs() - 2) << "level " << level;
        EXPECT_GT(t.timerValue, static_cast<float>(4 * t.pairs() - 3)) << "level " << level;
        EXPECT_LE(percentile(presses, 1), 4 * t.pairs() - 2) << "level " << level;
        if (level >= 3) {
            EXPECT_LE(carelessMoves, seeds / 10) << "level " << level << " is won by random presses";
            EXPECT_LE(carelessTime, seeds / 10) << "level " << level << " is won by random presses";
        }
    }
}

}  // namespace
