#pragma once

/// Why a level was lost; the lose card says it.
enum class LossReason { OutOfMoves, TimeUp };

/// The lose card's line for a reason.
constexpr const char* lossMessage(LossReason why) { return why == LossReason::TimeUp ? "Time's up" : "Out of moves"; }
