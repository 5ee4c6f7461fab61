// The body of a download as the game receives it: a tile picture for the cache and a
// player's profile picture both come through the web client with the picture decoded on
// its worker. The input is served from a file:// address, so the whole path a body takes
// (reading, the size limit, decoding) runs as it does for the game.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/Log.h"
#include "engine/WebClient.h"
#include "engine/WebRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Log log;
    static engine::WebClient* client = new engine::WebClient(log, 1);
    const auto file = fuzz::scratchFolder() / "body.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), size);

    engine::WebRequestOptions options;
    options.decodePicture = true;
    options.maxBytes = 1 << 20;
    auto request = client->get("file://" + file.string(), options);
    request->wait(std::chrono::seconds(30));
    request->picture();
    request->error();
    return 0;
}
