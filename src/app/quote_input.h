#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace app {

/// `text` in double quotes for a message, cut to `max` bytes and with control bytes written
/// as \xNN, so a bad input file can neither flood a message nor send escapes to the terminal.
inline std::string quote_input(std::string_view text, size_t max = 40) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    out += text.size() > max ? "\"..." : "\"";
    return out;
}

}  // namespace app
