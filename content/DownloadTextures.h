#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/ui/Button.h"

class FirebaseHandler;
class UIHandller;

/// The start-up image check: with the pictures cached, a timed loading bar of about ten
/// seconds (a lost picture is fetched again meanwhile), which a press or a key skips once
/// every picture is in; without them, the download; then the sign-in panel, also when the
/// player chooses to play on without the missing pictures.
class DownloadTextures : public engine::Component {
public:
    engine::Handle<FirebaseHandler> _firebase;
    engine::Handle<UIHandller> uiHandler;
    /// The loading screen's own button that skips the timed bar (set in the scene); it is
    /// pressable only while that bar runs, so that it never skips a download.
    engine::Handle<engine::Button> skipButton;
    /// The line that says so, shown while the bar can be skipped (set in the scene).
    engine::Handle<engine::GameObject> skipHint;

    void CheckImageExistAtPathOrDownload();
    void DownloadedTexturesFromServer();
    void ShowManualLoading();
    /// The player pressed or keyed past the timed bar: fill it and go on at once.
    void SkipManualLoading();
    void CheckDownloadStatus();
    /// The loading screen's "Play anyway": on to sign-in with numbered faces for the missing pictures.
    void PlayAnyway();

protected:
    void awake() override;

private:
    void letSkip(bool skippable);
};
