// The account files of the data folder: accounts.json (this machine's accounts) and
// auth-users.json (the local sign-in service's users), split at "\n--\n"; each is read,
// used once and written back.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/Log.h"
#include "platform/Settings.h"
#include "platform/auth/LocalAuthService.h"
#include "platform/signin/LocalAccounts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [accounts, users] = fuzz::split(fuzz::asText(data, size));
    const auto folder = fuzz::scratchFolder() / "accounts";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "accounts.json", std::ios::binary).write(accounts.data(), accounts.size());
    std::ofstream(folder / "auth-users.json", std::ios::binary).write(users.data(), users.size());

    engine::Log log;
    platform::LocalAccounts machine(folder, log);
    machine.all(platform::AuthProvider::Google);
    machine.findOrCreate(platform::AuthProvider::Facebook, "Ada", "ada@example.org");

    platform::Settings settings;
    settings.signInTokenKey = std::string(64, 'f');
    platform::LocalAuthService auth(settings, folder, log);
    auth.currentUser();
    return 0;
}
