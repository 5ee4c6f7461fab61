#include "services/NativeShareHandler.h"

#include <vector>

#include "data/ReplayFile.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "engine/Picture.h"
#include "engine/Png.h"
#include "engine/ui/Button.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/share/ShareSheet.h"

namespace {
platform::ShareSheet* shareSheet(engine::Engine& engine) {
    auto* sheet = platform::services().share;
    if (!sheet) engine.log().warning("no share sheet: nothing was shared");
    return sheet;
}
}  // namespace

void NativeShareHandler::ShareStoreLink() {
    const auto* settings = platform::services().settings;
    const std::string link = settings ? settings->storeLink : std::string();
    if (auto* sheet = shareSheet(engine())) {
        sheet->share(
            {{}, "Lumapip", engine::fillIn(engine().translate("Come Play this amazing memory game! \n {}"), {link})});
        tellShared();
    }
}

void NativeShareHandler::ScreenShare(const std::string& cusomText) {
    startRoutine("TakeSSAndShare", TakeSSAndShare(cusomText));
}

void NativeShareHandler::ShareReplay(const ReplayFile& replay, const std::string& text) {
    const auto file = engine().paths().temporaryCache / ReplayFile::fileName(replay.board);
    std::string error;
    // Without its file the share would say "watch it" with nothing to watch: nothing goes.
    if (!engine::writeFileAtomically(file, replay.text(), &error)) {
        engine().log().warning("the replay could not be written to {}: {}; nothing was shared", file.string(), error);
        return;
    }
    if (auto* sheet = shareSheet(engine())) {
        sheet->share({{{file, "application/json"}}, "Lumapip", text});
        tellShared();
    }
}

engine::Routine NativeShareHandler::TakeSSAndShare(std::string customText) {
    // The frame must be drawn completely before it is read back.
    co_await engine::WaitForEndOfFrame{};
    const auto file = engine().paths().temporaryCache / "shared img.png";
    bool written = false;
    // The keyboard's focus ring is the player's own aid, not part of the won level.
    if (auto screen = engine().backend().readSceneOnly()) {
        const auto png = engine::encodePng(*screen, /*rgb=*/true);
        std::string error;
        written = !png.empty() && engine::writeFileAtomically(file, png, &error);
        if (!written) engine().log().warning("the screenshot could not be written to {}: {}", file.string(), error);
    } else {
        engine().log().warning("no drawn frame to share; sharing the text alone");
    }
    // Without this frame's picture the text goes alone: the file may still hold an earlier
    // win's screenshot, which must not go out with this one.
    std::vector<platform::ShareFile> files;
    if (written) files.push_back({file, ""});
    if (auto* sheet = shareSheet(engine())) {
        sheet->share({files, "", customText});
        tellShared();
    }
}

void NativeShareHandler::tellShared() {
    // A listener may add another; those run from the next share on.
    const auto listeners = sharedListeners_;
    for (const auto& listener : listeners) listener();
}

void NativeShareHandler::OnShareBtnClicked(const std::string& CustomText) {
    sharingImageName = "Lumapip.png";
    // The share sheet takes a file, and a shipped asset need not be one: its bytes are
    // copied to the cache and the copy is what goes out.
    const auto copy = engine().paths().temporaryCache / "sharingImage.png";
    path = copy.string();
    std::string error = "it cannot be read";
    auto bytes = engine().assets().read(sharingImageName);
    if (!bytes || !engine::writeFileAtomically(copy, *bytes, &error)) {
        engine().log().warning("the shipped picture could not be copied for sharing: {}", error);
    }
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine().log().warning("'{}' has no button to share the picture from", gameObject().name());
        return;
    }
    button->addPressAction([this, copy, CustomText] {
        if (auto* sheet = shareSheet(engine())) sheet->share({{{copy, "image/png"}}, "", CustomText});
    });
}
