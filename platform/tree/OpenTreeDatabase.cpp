#include "platform/tree/OpenTreeDatabase.h"

#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"

namespace platform {

std::unique_ptr<TreeDatabase> openTreeDatabase(std::string_view url, const std::filesystem::path& dataFolder,
                                               engine::MainThreadQueue& queue, engine::Log& log) {
    auto file = dataFolder / embeddedTreeFileName;
    if (url != "embedded:") {
        // Only the scheme is logged: an address may carry an access token.
        auto scheme = url.substr(0, url.find(':'));
        log.warning("tree: no client for \"{}\" database addresses yet; using the embedded tree in {}", scheme,
                    file.string());
    }
    return std::make_unique<EmbeddedTreeDatabase>(EmbeddedTreeStore::shared(file, log), queue, log);
}

}  // namespace platform
