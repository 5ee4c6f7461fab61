// A day's entry's presses as text, and their judgement on the board they claim to win: a
// real win gives its figures, and each way of forging one is refused with its reason.

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/play/PressLog.h"

namespace {

using play::TimedPress;

// Checks the two halves of a press log: pressesText and pressesFromText carry timed presses to one
// line of text and back, and judgeWin weighs such a list against a board and a budget. Reading and
// judging both answer with a variant that holds either the result or a text, so the tests ask
// which one is held before taking it out.
TEST(PressLog, PressesGoToTextAndBackInWholeMilliseconds) {
    // Times round to the nearest millisecond: 0.6204 s becomes 620 and 1.3106 s becomes 1311,
    // which reads back as 1.311. The last press is 365 days in, and its 31536000000 ms would not
    // fit in 32 bits.
    const std::vector<TimedPress> presses = {{4, 0}, {9, 0.6204}, {12, 1.3106}, {63, 31536000}};
    const std::string text = play::pressesText(presses);
    EXPECT_EQ(text, "4@0 9@620 12@1311 63@31536000000");
    const auto back = play::pressesFromText(text);
    ASSERT_TRUE(std::holds_alternative<std::vector<TimedPress>>(back));
    const auto& read = std::get<std::vector<TimedPress>>(back);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2].tile, 12);
    EXPECT_DOUBLE_EQ(read[2].seconds, 1.311);
    EXPECT_TRUE(std::get<std::vector<TimedPress>>(play::pressesFromText("")).empty());

    // Signs, leading zeros, exponents, commas and stray spaces are all refused, and so are a
    // five-digit tile and a thirteen-digit time.
    for (const char* bad : {"4", "4@", "@5", "4@-5", "-4@5", "4@05", "4@5 ", " 4@5", "4@5  5@9", "4@1e3", "4@5,5@9",
                            "12345@0", "4@1234567890123"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(std::holds_alternative<std::string>(play::pressesFromText(bad)));
    }
}

// Six tiles: 0-3, 1-4 and 2-5 are the pairs.
const std::vector<int> kSix = {0, 1, 2, 0, 1, 2};

TEST(PressLog, AWinGivesItsFiguresAndNoForgedListPasses) {
    // Tiles 1 and 2 miss, then 5-2 and 1-4 match in a row, so the score is 2 + 2 + 4 = 8. Time
    // counts from the first press: 4.25 - 1.0 = 3.25.
    const auto won =
        play::judgeWin(kSix, {{0, 1.0}, {3, 1.5}, {1, 2.0}, {2, 2.4}, {5, 3.0}, {2, 3.5}, {1, 3.8}, {4, 4.25}}, {});
    ASSERT_TRUE(std::holds_alternative<play::WonBoard>(won)) << std::get<std::string>(won);
    EXPECT_EQ(std::get<play::WonBoard>(won).score, 8) << "2, then a miss; 2 + 2 and doubled";
    EXPECT_EQ(std::get<play::WonBoard>(won).moves, 8);
    EXPECT_DOUBLE_EQ(std::get<play::WonBoard>(won).seconds, 3.25);

    const std::vector<TimedPress> best = {{0, 0}, {3, 0.3}, {1, 0.6}, {4, 0.9}, {2, 1.2}, {5, 1.5}};
    struct Forged {
        const char* what;
        std::vector<TimedPress> presses;
        play::Budget budget;
        const char* reason;  // a part of the reason given
    };
    // Some lists are wrong in more than one way: the one that presses tile 0 again also never
    // finishes the board. The reason looked for is the one that must be given.
    const Forged forged[] = {
        {"no presses", {}, {}, "no presses"},
        {"short of the win", {best.begin(), best.end() - 2}, {}, "2 of the board's 3 pairs"},
        {"a press after the win", {{0, 0}, {3, 0.3}, {1, 0.6}, {4, 0.9}, {2, 1.2}, {5, 1.5}, {0, 1.8}}, {}, "after"},
        {"a matched tile again", {{0, 0}, {3, 0.3}, {0, 0.6}}, {}, "tile 0, which cannot"},
        {"a tile that is not there", {{0, 0}, {6, 0.3}}, {}, "tile 6"},
        {"out of order", {{0, 0}, {3, 0.3}, {1, 0.2}, {4, 0.9}, {2, 1.2}, {5, 1.5}}, {}, "before the press"},
        {"faster than a finger", {{0, 0}, {3, 0.009}, {1, 0.018}, {4, 0.027}, {2, 0.036}, {5, 0.045}}, {}, "45 ms"},
        {"every press at once", {{0, 1}, {3, 1}, {1, 1}, {4, 1}, {2, 1}, {5, 1}}, {}, "no finger"},
        {"before the board", {{0, -1}, {3, 0.3}}, {}, "outside"},
        {"past a year", {{0, 0}, {3, 4e7}}, {}, "outside"},
        {"past the presses allowed", best, {5, std::nullopt}, "past the board's 5 presses"},
        {"past the countdown", best, {std::nullopt, 1.4}, "past its countdown"},
    };
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.what);
        const auto judged = play::judgeWin(kSix, f.presses, f.budget);
        ASSERT_TRUE(std::holds_alternative<std::string>(judged));
        EXPECT_NE(std::get<std::string>(judged).find(f.reason), std::string::npos) << std::get<std::string>(judged);
    }
    EXPECT_TRUE(std::holds_alternative<play::WonBoard>(play::judgeWin(kSix, best, {6, 1.5})))
        << "the budgets themselves are allowed";
    // Five gaps in 200 ms average 40 ms and pass, though one gap is zero; the refused 45 ms list
    // averages 9 ms.
    EXPECT_TRUE(std::holds_alternative<play::WonBoard>(
        play::judgeWin(kSix, {{0, 0}, {3, 0.05}, {1, 0.05}, {4, 0.1}, {2, 0.15}, {5, 0.2}}, {})))
        << "two presses in one frame, a press every frame on the whole";
}

}  // namespace
