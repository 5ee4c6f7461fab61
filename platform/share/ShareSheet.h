#pragma once
// The device's share sheet: the player picks where the text and files go. Nothing comes
// back; the game does not learn whether or where anything was shared.

#include "platform/share/ShareRequest.h"

namespace platform {

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    /// Shows the sheet for the request. A file that does not exist is left out; the text and
    /// subject still go. Main thread.
    virtual void share(const ShareRequest& request) = 0;
};

}  // namespace platform
