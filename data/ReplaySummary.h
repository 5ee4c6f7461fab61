#pragma once
// One kept replay as a list shows it, without its deal and presses.

#include <string>

struct ReplaySummary {
    int id = 0;
    std::string mode;
    int level = 0;
    std::string dailyDate;
    bool won = false;
    int score = 0;
    int stars = 0;
    int presses = 0;
    std::string finishedAt;
};
