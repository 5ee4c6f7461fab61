#include "services/BoostShop.h"

#include "data/DataController.h"
#include "engine/Engine.h"
#include "state/Globals.h"

void BoostShop::awake() { dataController = engine().findComponent<DataController>(); }

void BoostShop::GrantHintBoost() {
    Globals::isHintIncreased = true;
    if (dataController) dataController->UpdateHintInApp(1);
}

void BoostShop::GrantTimeBoost() {
    Globals::istimeIncrease = true;
    if (dataController) dataController->UpdateTimeInApp(1);
}

void BoostShop::GrantMovesBoost() {
    Globals::ismoveIncrease = true;
    if (dataController) dataController->UpdateMovesInApp(1);
}
