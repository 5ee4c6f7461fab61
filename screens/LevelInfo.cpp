/*
 * Lights and counts the stars of a level button through each holder's first child, passing over
 * empty handles and holders without a child.
 */
#include "screens/LevelInfo.h"

void LevelInfo::setActiveStars(int number) {
    for (int i = 0; i < number && i < static_cast<int>(stars.size()); ++i) {
        engine::GameObject* holder = stars[static_cast<std::size_t>(i)].get();
        if (holder && holder->childCount() > 0) holder->child(0)->setActive(true);
    }
}

int LevelInfo::litStars() const {
    int lit = 0;
    for (const auto& holder : stars) {
        if (holder && holder->childCount() > 0 && holder->child(0)->activeSelf()) ++lit;
    }
    return lit;
}
