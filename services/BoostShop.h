#pragma once
#include "engine/Component.h"
#include "engine/Handle.h"

class DataController;

/// The shop's three boosts. A granted boost holds for every later board of the run through
/// its global flag, and is stored under the player's node so that later runs find it; the flag
/// comes on once the stored flag is on disk.
class BoostShop : public engine::Component {
public:
    engine::Handle<DataController> dataController;

    void GrantHintBoost();
    void GrantTimeBoost();
    void GrantMovesBoost();

protected:
    void awake() override;
};
