#pragma once
#include "engine/Component.h"

/// The return reminder: scheduled when the game goes to the background, withdrawn when it
/// comes back. The screen controller calls it from the application pause notification.
class SendNotification : public engine::Component {
public:
    /// Schedule "Play game" for 24 hours from now on the channel "game_123".
    void Notify();
    /// Withdraw the reminder by deleting its channel (the next Notify registers it again).
    void CancelNotification();

private:
    void CreateChannel();
};
