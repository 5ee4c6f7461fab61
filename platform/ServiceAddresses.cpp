/*
 * Chooses between separately set addresses and paths built on one server's address, whose trailing
 * slashes go first so joins do not double them.
 */
#include "platform/ServiceAddresses.h"

namespace platform {

ServiceAddresses ServiceAddresses::from(const Settings& settings) {
    if (settings.serverUrl.empty()) return {settings.treeDatabaseUrl, settings.storageHttpBase, {}};
    std::string base = settings.serverUrl;
    while (base.ends_with('/')) base.pop_back();
    return {base, base + "/storage/" + settings.storageBucket, base + "/auth/v1", base + "/dev-idp"};
}

}  // namespace platform
