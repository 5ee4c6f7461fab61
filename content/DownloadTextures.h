#pragma once
#include "engine/Component.h"
#include "engine/Handle.h"

class FirebaseHandler;
class UIHandller;

/// The start-up image check: with the pictures cached, a timed loading bar of about ten
/// seconds (a lost picture is fetched again meanwhile); without them, the download; then
/// the sign-in panel, also when the player chooses to play on without the missing pictures.
class DownloadTextures : public engine::Component {
public:
    engine::Handle<FirebaseHandler> _firebase;
    engine::Handle<UIHandller> uiHandler;

    void CheckImageExistAtPathOrDownload();
    void DownloadedTexturesFromServer();
    void ShowManualLoading();
    void CheckDownloadStatus();
    /// The loading screen's "Play anyway": on to sign-in with numbered faces for the missing pictures.
    void PlayAnyway();

protected:
    void awake() override;
};
