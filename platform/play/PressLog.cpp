/*
 * Writes presses as text, reads that text back, and replays presses on a BoardPlay to decide
 * whether they win. The reader and the judge each return either their result or a sentence naming
 * the first problem found. Times are compared as whole milliseconds, the unit of the text, so
 * rounding in the seconds does not affect the checks.
 */
#include "platform/play/PressLog.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/play/BoardPlay.h"

namespace play {

namespace {

long long millisecondsOf(double seconds) { return std::llround(seconds * 1000); }

// A whole number of at most `digits` digits, no sign, no leading zeros but "0".
std::optional<long long> wholeNumber(std::string_view text, std::size_t digits) {
    // The digit limit comes before the conversion: 4 digits fit an int and 12 a long long. "0"
    // passes and "007" does not, so each number has one spelling.
    if (text.empty() || text.size() > digits || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string pressesText(const std::vector<TimedPress>& presses) {
    std::string text;
    for (const TimedPress& press : presses) {
        if (!text.empty()) text += ' ';
        text += fmt::format("{}@{}", press.tile, millisecondsOf(press.seconds));
    }
    return text;
}

std::variant<std::vector<TimedPress>, std::string> pressesFromText(std::string_view text) {
    std::vector<TimedPress> presses;
    std::size_t at = 0;
    while (at < text.size()) {
        // Checked before each press is read, so an overlong text is given up at the limit.
        if (presses.size() == kMostPresses) return fmt::format("more than {} presses", kMostPresses);
        // find() gives npos at the last press, and min() turns that into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view one = text.substr(at, end - at);
        // "12@340" is tile 12 at 340 ms. Two spaces in a row leave an empty piece, which has no
        // '@' and is refused.
        const std::size_t sign = one.find('@');
        const auto tile = sign == std::string_view::npos ? std::nullopt : wholeNumber(one.substr(0, sign), 4);
        const auto ms = sign == std::string_view::npos ? std::nullopt : wholeNumber(one.substr(sign + 1), 12);
        if (!tile || !ms)
            return fmt::format("press {} is not TILE@MILLISECONDS: \"{}\"", presses.size() + 1,
                               one.substr(0, std::min<std::size_t>(one.size(), 32)));
        presses.push_back({static_cast<int>(*tile), static_cast<double>(*ms) / 1000});
        at = end + 1;
        // Without this test a trailing space would end the loop unnoticed. An empty text never
        // enters it and gives an empty list.
        if (end + 1 == text.size()) return std::string("the presses end with a space");
    }
    return presses;
}

std::variant<WonBoard, std::string> judgeWin(const std::vector<int>& faces, const std::vector<TimedPress>& presses,
                                             const Budget& budget) {
    if (presses.empty()) return std::string("no presses");
    if (presses.size() > kMostPresses) return fmt::format("more than {} presses", kMostPresses);
    BoardPlay board(faces);
    // The countdown and the mean pace are measured from the first press, not from time 0.
    const long long first = millisecondsOf(presses.front().seconds);
    long long before = first;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const TimedPress& press = presses[i];
        const long long at = millisecondsOf(press.seconds);
        const std::size_t n = i + 1;
        if (at < 0 || at > millisecondsOf(kLongestBoardSeconds))
            return fmt::format("press {} comes at {} ms, outside the board's time", n, at);
        if (i > 0 && at < before)
            return fmt::format("press {} comes at {} ms, before the press before it ({} ms)", n, at, before);
        // This and the budget checks look at the board before the press is made. press() would
        // refuse a won board anyway, but with a less exact reason.
        if (board.won()) return fmt::format("press {} comes after the board was won", n);
        // With a budget of 39, the 40th press is refused.
        if (budget.presses && board.presses() == *budget.presses)
            return fmt::format("press {} is past the board's {} presses", n, *budget.presses);
        // A press exactly at the end of the countdown still counts.
        if (budget.seconds && at - first > millisecondsOf(*budget.seconds))
            return fmt::format("press {} comes {} ms into the board, past its countdown of {} s", n, at - first,
                               *budget.seconds);
        if (board.press(press.tile).kind == PressOutcome::Kind::Refused)
            return fmt::format("press {} is on tile {}, which cannot take a press then", n, press.tile);
        before = at;
    }
    // n presses have n - 1 gaps, so a single press has none and passes. Only the mean is tested;
    // single gaps may be shorter.
    const auto gaps = static_cast<long long>(presses.size() - 1);
    if (before - first < gaps * millisecondsOf(kShortestMeanPressSeconds))
        return fmt::format("the {} presses take {} ms, less than {} ms a press: no finger presses that fast",
                           presses.size(), before - first, millisecondsOf(kShortestMeanPressSeconds));
    if (!board.won())
        return fmt::format("the presses find {} of the board's {} pairs: they do not win it", board.pairsFound(),
                           board.pairs());
    return WonBoard{board.score(), board.presses(), static_cast<double>(before - first) / 1000};
}

}  // namespace play
