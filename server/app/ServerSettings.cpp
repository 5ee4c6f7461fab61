/*
 * Turns JSON text into server settings through a table that maps each accepted key to a small
 * function, which checks the value and stores it in one member. Reading a file only loads its
 * bytes and passes them to the text reader, which fills a copy key by key. The caller's settings
 * change only once the whole object is accepted, so a refused file leaves them as they were.
 * Absent keys keep the value the caller passed in.
 */
#include "server/app/ServerSettings.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace server::app {

namespace {

using Reader = std::function<bool(const nlohmann::json&, ServerSettings&)>;

// Makes the reader for one numeric member, with `lowest` as an inclusive bound. The upper bound
// comes from the member's own type and is checked for integers only.
template <class T>
Reader number(T ServerSettings::*member, double lowest) {
    return [member, lowest](const nlohmann::json& value, ServerSettings& settings) {
        if (!value.is_number() || value.get<double>() < lowest) return false;
        if constexpr (std::is_integral_v<T>) {
            // Without this test the conversion below would wrap: for the unsigned short port,
            // 70000 would become 4464. A fraction such as 80.5 is refused here too, while a double
            // member takes both 30 and 0.5.
            if (!value.is_number_integer() || value.get<double>() > static_cast<double>(std::numeric_limits<T>::max()))
                return false;
        }
        settings.*member = value.get<T>();
        return true;
    };
}

template <class T>
Reader text(T ServerSettings::*member) {
    return [member](const nlohmann::json& value, ServerSettings& settings) {
        if (!value.is_string()) return false;
        // T is std::string or a path, both built from the same JSON string. An empty string is
        // accepted and stored as it is.
        settings.*member = T(value.get<std::string>());
        return true;
    };
}

// The table is built on the first call and shared afterwards. A new setting needs a row here as
// well as its member, or its key is refused as unknown.
const std::map<std::string, Reader>& readers() {
    static const std::map<std::string, Reader> table = {
        {"address", text(&ServerSettings::address)},
        {"port", number(&ServerSettings::port, 0)},
        {"postgres", text(&ServerSettings::postgres)},
        {"rules", text(&ServerSettings::rules)},
        {"keys", text(&ServerSettings::keys)},
        {"storageRoot", text(&ServerSettings::storageRoot)},
        {"play", text(&ServerSettings::play)},
        {"log", text(&ServerSettings::log)},
        {"tlsCert", text(&ServerSettings::tlsCert)},
        {"tlsKey", text(&ServerSettings::tlsKey)},
        {"threads", number(&ServerSettings::threads, 0)},
        {"poolSize", number(&ServerSettings::poolSize, 1)},
        {"keepAliveSeconds", number(&ServerSettings::keepAliveSeconds, 0.01)},
        {"streamQueueBytes", number(&ServerSettings::streamQueueBytes, 1024)},
        {"streamWriteTimeoutSeconds", number(&ServerSettings::streamWriteTimeoutSeconds, 0.01)},
        {"idleConnectionSeconds", number(&ServerSettings::idleConnectionSeconds, 0.01)},
        {"refreshReuseGraceSeconds", number(&ServerSettings::refreshReuseGraceSeconds, 0)},
        {"idTokenLifetimeSeconds", number(&ServerSettings::idTokenLifetimeSeconds, 1)},
        {"maxConnections", number(&ServerSettings::maxConnections, 0)},
        {"writesPerMinutePerAccount", number(&ServerSettings::writesPerMinutePerAccount, 0)},
        {"writesPerMinutePerAddress", number(&ServerSettings::writesPerMinutePerAddress, 0)},
        {"signInsPerMinutePerAddress", number(&ServerSettings::signInsPerMinutePerAddress, 0)},
        {"signInsPerMinutePerAccount", number(&ServerSettings::signInsPerMinutePerAccount, 0)},
        {"serviceBodyBytes", number(&ServerSettings::serviceBodyBytes, 0)},
        {"queryCacheEntries", number(&ServerSettings::queryCacheEntries, 0)},
        {"maxWriteBytes", number(&ServerSettings::maxWriteBytes, 1)},
        {"maxWriteNodes", number(&ServerSettings::maxWriteNodes, 1)},
        {"devIdentityProvider",
         [](const nlohmann::json& value, ServerSettings& settings) {
             // Only true and false are taken: 1 or "true" is refused instead of being converted.
             if (!value.is_boolean()) return false;
             settings.devIdentityProvider = value.get<bool>();
             return true;
         }},
    };
    return table;
}

}  // namespace

std::optional<std::string> readSettingsText(const std::string& text, ServerSettings& settings) {
    // With exceptions off, a syntax error gives a discarded value, so broken JSON, empty text and
    // an array all end in the same message. An empty object is accepted and changes nothing.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::string("the settings must be a JSON object");
    // Readers write to this copy, so a bad value found late cannot leave earlier ones half
    // applied.
    ServerSettings read = settings;
    for (const auto& [key, value] : json.items()) {
        auto reader = readers().find(key);
        if (reader == readers().end()) return fmt::format("the setting \"{}\" is not one the server knows", key);
        if (!reader->second(value, read)) return fmt::format("the setting \"{}\" has a value of the wrong kind", key);
    }
    settings = read;
    return std::nullopt;
}

std::optional<std::string> readSettingsFile(const std::filesystem::path& file, ServerSettings& settings) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fmt::format("the settings file {} cannot be read", file.string());
    std::stringstream text;
    text << in.rdbuf();
    // The path is put in front because the text reader's message names only the key.
    if (auto problem = readSettingsText(text.str(), settings)) return file.string() + ": " + *problem;
    return std::nullopt;
}

}  // namespace server::app
