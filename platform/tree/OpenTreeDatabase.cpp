/*
 * Picks the database client from the address text alone, without contacting a server. An address
 * that is neither "embedded:" nor usable for the networked client leads to a warning and then the
 * embedded tree, so a bad setting still yields a working client type.
 */
#include "platform/tree/OpenTreeDatabase.h"

#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/NetworkedTreeDatabase.h"

namespace platform {

std::unique_ptr<TreeDatabase> openTreeDatabase(std::string_view url, const std::filesystem::path& dataFolder,
                                               engine::MainThreadQueue& queue, engine::Log& log,
                                               NetworkedTreeAuth auth) {
    auto file = dataFolder / embeddedTreeFileName;
    if (url != "embedded:") {
        // Only the scheme is logged: an address may carry an access token.
        auto scheme = url.substr(0, url.find(':'));
        const bool served = url.starts_with("http://") || url.starts_with("https://");
        // One of these characters anywhere rules the address out, even an "@" in its path.
        const bool carriesMore = url.find_first_of("?#@") != std::string_view::npos;
        if (served && !carriesMore) {
            std::string base(url);
            while (base.ends_with('/')) base.pop_back();
            return std::make_unique<NetworkedTreeDatabase>(std::move(base), dataFolder / treeOutboxFileName,
                                                           std::move(auth), queue, log);
        }
        log.warning("tree: no client for this \"{}\" database address{}; using the embedded tree in {}", scheme,
                    served ? " (it carries a user, a query or a fragment)" : "", file.string());
    }
    return std::make_unique<EmbeddedTreeDatabase>(EmbeddedTreeStore::shared(file, log), queue, log);
}

}  // namespace platform
