#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

/// Sharing through the device's share sheet: the store link, a screenshot of the won
/// level, or the picture that ships with the game.
class NativeShareHandler : public engine::Component {
public:
    std::string path;
    std::string sharingImageName;

    /// Share the game's store link with the subject "Lumapip".
    void ShareStoreLink();
    /// Take a screenshot at the end of this frame and share it with the text.
    void ScreenShare(const std::string& cusomText);
    /// Copy the shipped picture to the cache now; this object's button then shares it.
    void OnShareBtnClicked(const std::string& CustomText);

private:
    engine::Routine TakeSSAndShare(std::string customText);
};
