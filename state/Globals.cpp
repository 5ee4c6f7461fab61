#include "state/Globals.h"

void Globals::reset() {
    gridSize.clear();
    gameMode.clear();
    id.clear();
    logedInUserid.clear();
    logedInUsername.clear();
    isLogedIn = false;
    levelNo = 0;
    sound = false;
    music = false;
    flag = false;
    levelScore = 0;
    activeScene.clear();
    istimeIncrease = false;
    ismoveIncrease = false;
    isHintIncreased = false;
    downloadedImgList.clear();
    UserDataRef.clear();
    NolimitList.clear();
    TimeLimitList.clear();
    limitedMoves.clear();
}
