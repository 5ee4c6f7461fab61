#pragma once
// The game's deployment settings: where the tree database and the picture bucket live,
// the sign-in and advertising identifiers, the store link and the download limits. They
// come from a JSON settings file in which every key is optional; the defaults run
// everything on this machine with no network (the embedded tree database, the shipped
// pictures, local accounts, house banners).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Log;
}

namespace platform {

struct Settings {
    /// Empty: no server, and each service keeps its own setting below. Otherwise the
    /// http:// or https:// address of one game server that holds the tree, the sign-in
    /// service and the file store (see ServiceAddresses). https certificates are always
    /// verified; a plain http:// address must name this machine (127.0.0.1, [::1] or
    /// localhost), since tokens travel on it, unless allowInsecureServer is true.
    std::string serverUrl;
    bool allowInsecureServer = false;
    /// "embedded:" is the in-process tree database kept in the data folder.
    std::string treeDatabaseUrl = "embedded:";
    /// The file store bucket holding the folder "Images/" of tile pictures.
    std::string storageBucket = "lumapip-pictures";
    /// Empty: the bucket is served from the shipped pictures folder (file:// addresses);
    /// otherwise an http:// or https:// base under which "Images/1.png" ... are served.
    std::string storageHttpBase;
    std::string googleWebClientId = "lumapip-local-google";
    std::string facebookAppId = "lumapip-local-facebook";
    std::string facebookClientToken = "lumapip-local-facebook-token";
    /// The key with which the local device sign-in signs the tokens that the local
    /// authentication service verifies. Empty: a random key made once per installation
    /// and kept in the data folder (see resolveSignInTokenKey); no key ships in the code.
    std::string signInTokenKey;
    int signInTokenLifetimeSeconds = 3600;
    /// The link in the share text.
    std::string storeLink = "https://play.google.com/store/apps/details?id=com.lumapip.game";
    std::string adAppId = "lumapip-house-ads";
    std::string adBannerId = "lumapip-house-banner";
    /// How long the local banner service takes to fill a banner.
    double adFillDelaySeconds = 0.5;
    /// false makes the device report the network as unreachable.
    bool networkReachable = true;
    double downloadConnectTimeoutSeconds = 10;
    double downloadTimeoutSeconds = 30;
    /// The whole picture download's time; after it the player may retry or play on.
    double downloadDeadlineSeconds = 120;
    int downloadMaxBytes = 8388608;

    bool operator==(const Settings&) const = default;
};

struct SettingsLoad {
    /// The settings when the file was sound; nullopt otherwise.
    std::optional<Settings> settings;
    /// Why there are no settings, naming the key at fault ("settings: unknown key ...").
    std::string error;
};

/// Why the settings' service addresses may not be used (serverUrl, storageHttpBase or
/// treeDatabaseUrl with a user, a query or a fragment, or a serverUrl of plain http to another
/// machine without allowInsecureServer), or nullopt. Any thread.
std::optional<std::string> serviceAddressRefusal(const Settings& settings);
/// Read and check a settings file; a missing or unreadable file is an error too (the
/// caller decides whether running on the defaults is right). Any thread.
SettingsLoad loadSettings(const std::filesystem::path& file);
/// Check the text of a settings file: one JSON object of known keys with values of the
/// right type; missing keys keep their defaults. Any thread.
SettingsLoad parseSettings(std::string_view json);

/// Every setting as indented JSON for the console, the signing key shown only as set or
/// not. Any thread.
std::string describeSettings(const Settings& settings);

/// When signInTokenKey is empty, fill it with this installation's own key from keyFile
/// (e.g. "<data folder>/signin.key"), making a random one readable by the owner only when
/// the file is missing or damaged (a damaged one is set aside as "<keyFile>.damaged" with a
/// line in the log). Returns false with the reason in *error when no key could be had; a
/// non-empty signInTokenKey is left as it is. Main thread, at start-up.
bool resolveSignInTokenKey(Settings& settings, const std::filesystem::path& keyFile, engine::Log& log,
                           std::string* error = nullptr);

}  // namespace platform
