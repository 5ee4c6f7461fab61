#include "content/DownloadTextures.h"

#include "content/FirebaseHandler.h"
#include "content/PictureCache.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "screens/UIHandller.h"

void DownloadTextures::awake() {
    _firebase = gameObject().getComponent<FirebaseHandler>();
    // The download controller may sit on another object (it also sets up sound at every
    // menu start, while this check runs only when the loading screen is shown).
    if (!_firebase) _firebase = engine().findComponent<FirebaseHandler>();
    CheckImageExistAtPathOrDownload();
}

void DownloadTextures::CheckImageExistAtPathOrDownload() {
    if (engine().preferences().getString("DownloadStatus") != "Complete") {
        DownloadedTexturesFromServer();
        return;
    }
    invokeRepeating(
        "ShowManualLoading", [this] { ShowManualLoading(); }, 0.001, 0.1);
    // A cache marked complete may have lost a file since: the game goes on with a numbered
    // face for it while it is fetched again.
    const auto missing = missingPictures(engine().paths().persistentData);
    // Every picture is in: the bar only gives the title a moment, which a player may skip.
    letSkip(missing.empty());
    if (missing.empty() || !_firebase) return;
    engine().log().warning("the picture cache lost {} pictures; fetching them in the background", missing.size());
    _firebase->RepairInBackground();
}

void DownloadTextures::DownloadedTexturesFromServer() {
    if (!_firebase) {
        engine().log().error("no picture downloader in the scene");
        return;
    }
    _firebase->InitializeFirebase();
    engine::Handle<DownloadTextures> self(this);
    _firebase->subscribeDownloadComplete([self] {
        if (self) self->CheckDownloadStatus();
    });
    _firebase->startRoutine("test", _firebase->test());
}

void DownloadTextures::ShowManualLoading() {
    const float fill = _firebase ? _firebase->ShowLoading() : 1.0f;
    if (fill < 1) return;
    if (uiHandler) {
        if (uiHandler->loadingPanel) uiHandler->loadingPanel->setActive(false);
        if (uiHandler->SignInPanel) uiHandler->SignInPanel->setActive(true);
    }
    // Once is enough: the sign-in panel must stay closed after the player closes it.
    cancelInvoke("ShowManualLoading");
    letSkip(false);
}

void DownloadTextures::letSkip(bool skippable) {
    if (skipButton) skipButton->pressable = skippable;
    if (skipHint) skipHint->setActive(skippable);
}

void DownloadTextures::SkipManualLoading() {
    if (!isInvoking("ShowManualLoading") || !missingPictures(engine().paths().persistentData).empty()) return;
    // The bar fills in steps of a hundredth: a hundred steps at most.
    while (_firebase && _firebase->ShowLoading() < 1) continue;
    ShowManualLoading();
}

void DownloadTextures::PlayAnyway() {
    if (_firebase) _firebase->GoOnWithoutMissingPictures();
    CheckDownloadStatus();
}

void DownloadTextures::CheckDownloadStatus() {
    if (!uiHandler) return;
    if (uiHandler->SignInPanel) uiHandler->SignInPanel->setActive(true);
    if (uiHandler->MenuPanel) uiHandler->MenuPanel->setActive(false);
}
