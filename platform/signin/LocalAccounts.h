#pragma once
// The accounts of this machine, kept in "<data folder>/accounts.json", written whole and
// atomically. An account is found by its kind and e-mail address; the first answer with a
// new address creates it with a fresh id, later ones reuse it (taking the name given).

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "platform/signin/LocalAccount.h"

namespace platform {

class LocalAccounts {
public:
    /// Reads the file now; a missing file is no accounts, a damaged one is logged and set
    /// aside. The log must outlive the accounts. Any thread.
    LocalAccounts(std::filesystem::path dataFolder, engine::Log& log);

    /// The account of that kind and e-mail address, created when there is none; a failure
    /// to write the file is logged and the account still serves this run. Any thread.
    LocalAccount findOrCreate(AuthProvider kind, std::string_view name, std::string_view email);
    /// Every account of that kind, oldest first. Any thread.
    std::vector<LocalAccount> all(AuthProvider kind) const;
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void save() const;
    std::string newId(AuthProvider kind) const;

    std::filesystem::path file_;
    engine::Log& log_;
    mutable std::mutex mutex_;
    std::vector<LocalAccount> accounts_;
};

}  // namespace platform
