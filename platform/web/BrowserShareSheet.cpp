/*
 * Shares through the recorder first, then passes the browser what the recorder kept rather than
 * the raw request, so both work from the same files, subject and text.
 */
#include "platform/web/BrowserShareSheet.h"

#include <vector>

#include "engine/web/BrowserPage.h"

namespace platform {

namespace {
// A browser's share sheet and a download both want the picture's type.
std::string typeOf(const ShareRecord::File& file) {
    // A type given with the file wins. The extension is matched in exact case, so ".PNG" falls
    // through to application/octet-stream.
    if (!file.mimeType.empty()) return file.mimeType;
    const auto extension = file.path.extension();
    if (extension == ".png") return "image/png";
    if (extension == ".json") return "application/json";
    return "application/octet-stream";
}
}  // namespace

void BrowserShareSheet::share(const ShareRequest& request) {
    recorded_.share(request);
    const auto record = recorded_.lastRequest();
    if (!record) return;
    std::vector<engine::web::PageFile> files;
    for (const auto& file : record->files) files.push_back({file.path.string(), typeOf(file)});
    engine::web::shareWithBrowser(files, record->subject, record->text);
}

}  // namespace platform
