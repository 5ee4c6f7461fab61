#pragma once

#include "engine/English.h"

/// Why a level was lost; the lose card says it.
enum class LossReason { OutOfMoves, TimeUp };

/// The lose card's line for a reason, in English.
constexpr const char* lossMessage(LossReason why) {
    return why == LossReason::TimeUp ? engine::english("Time's up") : engine::english("Out of moves");
}
