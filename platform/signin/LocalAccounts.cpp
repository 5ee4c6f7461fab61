/*
 * Keeps the accounts in a list in memory that is read once at construction and written out in full
 * after each change. findOrCreate() and all() take mutex_ and hand out copies, so callers never
 * hold a reference into the list. save() and newId() read the list without locking, so their
 * caller must already hold the mutex; load() needs none, as it runs only from the constructor.
 */
#include "platform/signin/LocalAccounts.h"

#include <random>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "platform/JsonText.h"

namespace platform {

using nlohmann::json;

// Without a space find gives npos and the whole name is returned; "Red Fox" gives "Red", and a
// leading space gives an empty text.
std::string LocalAccount::givenName() const { return name.substr(0, name.find(' ')); }

LocalAccounts::LocalAccounts(std::filesystem::path dataFolder, engine::Log& log)
    : file_(std::move(dataFolder) / "accounts.json"), log_(log) {
    load();
}

void LocalAccounts::load() {
    // A few hundred bytes an account of this machine.
    constexpr std::uint64_t kMaxAccountsBytes = 4 << 20;
    auto bytes = engine::readKeptFile(file_, kMaxAccountsBytes, log_, "accounts");
    if (!bytes) return;
    // With exceptions off, text that is not JSON becomes a discarded value, which is no object and
    // so takes the damaged branch below.
    const json document = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!document.is_object() || !document.contains("accounts") || !document["accounts"].is_array()) {
        // Keep the damaged file for a person to look at; new accounts start a fresh one.
        std::error_code ec;
        std::filesystem::rename(file_, file_.string() + ".damaged", ec);
        log_.warning("accounts: {} is damaged and was set aside", file_.string());
        return;
    }
    for (const json& entry : document["accounts"]) {
        if (!entry.is_object()) continue;
        LocalAccount account;
        const std::string kind = jsonText(entry, "kind");
        if (kind == providerName(AuthProvider::Google)) {
            account.kind = AuthProvider::Google;
        } else if (kind == providerName(AuthProvider::Facebook)) {
            account.kind = AuthProvider::Facebook;
        } else {
            // Only loaded entries are written back, so one skipped in this loop is gone from the
            // file after the next save.
            continue;
        }
        account.id = jsonText(entry, "id");
        account.name = jsonText(entry, "name");
        account.email = jsonText(entry, "email");
        account.pictureUrl = jsonText(entry, "pictureUrl");
        if (account.id.empty() || account.email.empty()) continue;
        accounts_.push_back(std::move(account));
    }
}

void LocalAccounts::save() const {
    json list = json::array();
    for (const LocalAccount& account : accounts_) {
        list.push_back({{"kind", providerName(account.kind)},
                        {"id", account.id},
                        {"name", account.name},
                        {"email", account.email},
                        {"pictureUrl", account.pictureUrl}});
    }
    std::string error;
    const json document = {{"accounts", list}};
    if (!engine::writeFileAtomically(file_, document.dump(2, ' ', false, json::error_handler_t::replace), &error,
                                     engine::FileAccess::OwnerOnly)) {
        log_.warning("accounts: could not keep the accounts of this machine: {}", error);
    }
}

std::string LocalAccounts::newId(AuthProvider kind) const {
    // As long as the providers' own ids, and made of digits like theirs.
    const std::size_t digits = kind == AuthProvider::Google ? 21 : 16;
    // Ids are not secrets: they only need to differ.
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 9);
    for (;;) {
        // The first digit is never 0: a draw of 4 gives 5, and a draw of 9 wraps round to 1.
        std::string id(1, static_cast<char>('1' + digit(device) % 9));
        while (id.size() < digits) id += static_cast<char>('0' + digit(device));
        bool taken = false;
        // The same id may exist under the other kind; only a clash within this kind draws again.
        for (const LocalAccount& account : accounts_) taken = taken || (account.kind == kind && account.id == id);
        if (!taken) return id;
    }
}

LocalAccount LocalAccounts::findOrCreate(AuthProvider kind, std::string_view name, std::string_view email) {
    std::lock_guard lock(mutex_);
    for (LocalAccount& account : accounts_) {
        // The address is compared byte for byte, so one that differs only in case makes another
        // account.
        if (account.kind != kind || account.email != email) continue;
        // An empty name leaves the stored one as it is, and an unchanged name costs no write.
        if (!name.empty() && account.name != name) {
            account.name = std::string(name);
            save();
        }
        return account;
    }
    LocalAccount account{kind, newId(kind), std::string(name), std::string(email), {}};
    accounts_.push_back(account);
    save();
    log_.info("accounts: created the {} account {} on this machine", providerName(kind), account.id);
    return account;
}

std::vector<LocalAccount> LocalAccounts::all(AuthProvider kind) const {
    std::lock_guard lock(mutex_);
    std::vector<LocalAccount> found;
    for (const LocalAccount& account : accounts_) {
        // findOrCreate() adds at the end and load() follows the file's order, which is what keeps
        // the result oldest first.
        if (account.kind == kind) found.push_back(account);
    }
    return found;
}

}  // namespace platform
