#pragma once
#include "engine/Component.h"
#include "engine/Handle.h"

class FirebaseHandler;
class UIHandller;

/// The start-up image check: with the pictures cached, a timed loading bar of about ten
/// seconds; without them, the download; then the sign-in panel.
class DownloadTextures : public engine::Component {
public:
    engine::Handle<FirebaseHandler> _firebase;
    engine::Handle<UIHandller> uiHandler;

    void CheckImageExistAtPathOrDownload();
    void DownloadedTexturesFromServer();
    void ShowManualLoading();
    void CheckDownloadStatus();

protected:
    void awake() override;
};
