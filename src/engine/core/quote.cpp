/*
 * Escapes text byte by byte for use in messages; both public functions share one routine and
 * differ only in the surrounding quotes.
 */
#include "engine/core/quote.h"
#include <cstdio>

namespace engine {

namespace {

std::string escape(std::string_view text, std::size_t limit, bool quote) {
    std::string out = quote ? "\"" : "";
    // The limit counts input bytes, so the result can be longer: one control byte may become four
    // characters.
    std::size_t shown = text.size() > limit ? limit : text.size();
    // Do not cut a UTF-8 sequence in half: back up to the start of the last character.
    if (shown < text.size())
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    for (std::size_t i = 0; i < shown; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped as
        // control characters.
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    if (quote) out += '"';
    // Added after the closing quote, so it cannot be mistaken for part of the text.
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

std::string quote(std::string_view text, std::size_t limit) { return escape(text, limit, true); }
std::string printable(std::string_view text, std::size_t limit) { return escape(text, limit, false); }

}  // namespace engine
