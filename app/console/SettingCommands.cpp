// The player's settings from the console: `set NAME VALUE` changes one setting the way the
// settings panel does, through the one table of them (screens/PlayerSettings.h).

#include <string>

#include "app/console/Console.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "screens/PlayerSettings.h"

namespace app {

namespace {

// The words the table takes, for the description: "pictureSet animals|food|…, speak on|off".
std::string settingsLine() {
    std::string line;
    for (const auto& setting : playerSettings()) {
        if (!line.empty()) line += ", ";
        line += std::string(setting.name) + " " + std::string(setting.values);
    }
    return line;
}

Json set(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 2, kAnyNumber);
    const PlayerSetting* setting = playerSetting(args[0]);
    if (!setting) throw UsageError();
    // A path may hold spaces: the value is the rest of the line after the name.
    std::string value = args[1];
    if (args.size() > 2) {
        if (setting->values != "PATH") throw UsageError();
        const auto start = ctx.rawArguments.find_first_not_of(' ', ctx.rawArguments.find(args[0]) + args[0].size());
        value = ctx.rawArguments.substr(start);
    }
    if (!setting->apply(ctx.engine, value)) throw UsageError();
    // Set, but not yet on the disk when the device had no room for it.
    return Json{{"set", args[0]}, {"value", setting->current(ctx.engine)}, {"saved", ctx.engine.preferences().saved()}};
}

}  // namespace

void addSettingCommands(Console& console) {
    console.add(
        {"set", "set NAME VALUE",
         "changes a setting as the settings panel does (" + settingsLine() +
             R"(); answers {"set":NAME,"value":VALUE,"saved":false|true}, saved false while the device has no room for it)",
         set});
}

}  // namespace app
