#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

/// The stars of one level button. Each star holder's first child is its lit picture.
class LevelInfo : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> stars;

    /// Light the first `number` stars, in order. Never turns a star off; more than there
    /// are lights them all.
    void setActiveStars(int number);
    /// How many stars are lit now (the console reports it).
    int litStars() const;
};
