#include "services/BoostShop.h"

#include "data/DataController.h"
#include "engine/Engine.h"
#include "state/Globals.h"

void BoostShop::awake() { dataController = engine().findComponent<DataController>(); }

// The boost write switches the global flag on once the player's flag is on disk; only
// without a data controller (nothing to store it with) does the flag come at once.

void BoostShop::GrantHintBoost() {
    if (dataController)
        dataController->UpdateHintInApp(1);
    else
        Globals::isHintIncreased = true;
}

void BoostShop::GrantTimeBoost() {
    if (dataController)
        dataController->UpdateTimeInApp(1);
    else
        Globals::istimeIncrease = true;
}

void BoostShop::GrantMovesBoost() {
    if (dataController)
        dataController->UpdateMovesInApp(1);
    else
        Globals::ismoveIncrease = true;
}
