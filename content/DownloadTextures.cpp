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
    const bool complete = engine().preferences().getString("DownloadStatus") == "Complete";
    // A cache marked complete may still have lost a file since: fetch what is missing.
    if (complete && missingPictures(engine().paths().persistentData).empty()) {
        // Every picture is in: the bar only gives the title a moment, which a player may skip.
        if (skipButton) skipButton->pressable = true;
        invokeRepeating(
            "ShowManualLoading", [this] { ShowManualLoading(); }, 0.001, 0.1);
        return;
    }
    if (complete) engine().log().warning("the picture cache is incomplete; fetching the missing pictures");
    DownloadedTexturesFromServer();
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
    if (skipButton) skipButton->pressable = false;
}

void DownloadTextures::SkipManualLoading() {
    if (!isInvoking("ShowManualLoading")) return;
    while (_firebase && _firebase->ShowLoading() < 1) {
    }
    ShowManualLoading();
}

void DownloadTextures::CheckDownloadStatus() {
    if (!uiHandler) return;
    if (uiHandler->SignInPanel) uiHandler->SignInPanel->setActive(true);
    if (uiHandler->MenuPanel) uiHandler->MenuPanel->setActive(false);
}
