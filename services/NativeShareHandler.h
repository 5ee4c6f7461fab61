#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

struct ReplayFile;

/// Sharing through the device's share sheet: the store link, a screenshot of the won
/// level, a replay of a day's board, or the picture that ships with the game.
class NativeShareHandler : public engine::Component {
public:
    std::string path;  ///< the file that is shared: the shipped picture's copy in the cache
    std::string sharingImageName;

    /// Share the game's store link with the subject "Lumapip".
    void ShareStoreLink();
    /// Take a screenshot at the end of this frame and share it with the text.
    void ScreenShare(const std::string& cusomText);
    /// Write the replay to a file of its own in the cache and share it with the text.
    void ShareReplay(const ReplayFile& replay, const std::string& text);
    /// Copy the shipped picture to the cache now; this object's button then shares it.
    void OnShareBtnClicked(const std::string& CustomText);
    /// Run `listener` on the main thread each time a share has gone to the share sheet (the
    /// screen tells the player so). After the screenshot is taken, so it never shows in it.
    void subscribeShared(std::function<void()> listener) { sharedListeners_.push_back(std::move(listener)); }

private:
    engine::Routine TakeSSAndShare(std::string customText);
    void tellShared();

    std::vector<std::function<void()>> sharedListeners_;
};
