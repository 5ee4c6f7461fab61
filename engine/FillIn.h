#pragma once
// A translated text with values put in: translators move each "{}" where their language
// wants it ("Owned: {}" may become "{} gekauft"). The values go into the "{}"s in order;
// a value that itself holds "{}" is put in as it is.

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// `text` with its "{}"s, left to right, replaced by `values`; extra "{}"s stay.
inline std::string fillIn(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string result;
    auto next = values.begin();
    for (std::size_t at = 0; at < text.size();) {
        const auto mark = text.find("{}", at);
        if (mark == std::string_view::npos || next == values.end()) {
            result += text.substr(at);
            break;
        }
        result += text.substr(at, mark - at);
        result += *next++;
        at = mark + 2;
    }
    return result;
}

}  // namespace engine
