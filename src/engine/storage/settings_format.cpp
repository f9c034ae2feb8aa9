#include "engine/storage/settings_format.h"
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include "engine/core/quote.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Reads the one object of numbers straight from the parser's events, so nothing deep is ever
// built, copied or printed; nesting past the bound stops the parse.
class SettingsReader {
public:
    SettingsReader(ParsedSettings& out, const SettingsValidator& usable) : out_(out), usable_(usable) {}

    bool null() { return value("null"); }
    bool boolean(bool b) { return value(b ? "true" : "false"); }
    bool number_integer(json::number_integer_t v) {
        if (depth_ != 1) return top_level_value();
        if (v < INT_MIN || v > INT_MAX) return refuse(std::to_string(v));
        return accept(int(v));
    }
    bool number_unsigned(json::number_unsigned_t v) {
        if (depth_ != 1) return top_level_value();
        if (v > json::number_unsigned_t(INT_MAX)) return refuse(std::to_string(v));
        return accept(int(v));
    }
    bool number_float(json::number_float_t, const std::string& text) { return value(number_excerpt(text)); }
    bool string(std::string& s) { return value(quote(s, 40)); }
    bool binary(json::binary_t&) { return value("binary"); }
    bool key(std::string& k) {
        if (depth_ == 1) key_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) { return open("{...}"); }
    bool start_array(std::size_t) { return open("[...]"); }
    bool end_object() { --depth_; return true; }
    bool end_array() { --depth_; return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        // The parser's own text quotes the token it choked on, which can be huge: give the place only.
        out_.problem = "is not valid JSON (truncated or garbage at byte " + std::to_string(position) + ")";
        return false;
    }

private:
    // A number's text holds only digits, signs, dots and exponents: safe to show, but it may be long.
    static std::string number_excerpt(const std::string& text) {
        if (text.size() <= 40) return text;
        return text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    // Anything but a whole number, directly in the object, is a value to refuse.
    bool value(const std::string& shown) {
        if (depth_ != 1) return top_level_value();
        return refuse(shown);
    }
    bool top_level_value() {
        if (depth_ == 0) return not_an_object();
        return true;  // inside a value already refused
    }
    bool not_an_object() {
        out_.problem = "does not hold an object of values";
        return false;
    }
    bool open(const char* shown) {
        if (depth_ == 0 && shown[0] != '{') return not_an_object();
        if (depth_ == 1) refuse(shown);
        if (++depth_ > kSettingsMaxDepth) {
            out_.problem = "nests deeper than " + std::to_string(kSettingsMaxDepth) + " levels";
            return false;
        }
        return true;
    }
    bool accept(int v) {
        if (usable_ && !usable_(key_, v)) return refuse(std::to_string(v));
        out_.values[key_] = v;  // a repeated key: the last one counts, as in any JSON reader
        return true;
    }
    bool refuse(const std::string& shown) {
        out_.values.erase(key_);
        if (out_.refused.size() < kListed) out_.refused.push_back(quote(key_, 40) + ": " + shown);
        else if (out_.refused.size() == kListed) out_.refused.push_back("...");
        return true;
    }

    static constexpr std::size_t kListed = 8;  // a message names this many refused values at most
    ParsedSettings& out_;
    const SettingsValidator& usable_;
    std::string key_;
    int depth_ = 0;
};

}  // namespace

ParsedSettings parse_settings(std::string_view bytes, const SettingsValidator& usable) {
    ParsedSettings out;
    if (bytes.size() > kSettingsMaxBytes) {
        out.problem = "is larger than " + std::to_string(kSettingsMaxBytes) + " bytes";
        return out;
    }
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        out.problem = "is empty";
        return out;
    }
    SettingsReader reader(out, usable);
    bool ok = json::sax_parse(bytes.begin(), bytes.end(), &reader);
    if (!ok && out.problem.empty()) out.problem = "is not valid JSON";
    if (!out.problem.empty()) {
        out.values.clear();
        out.refused.clear();
    }
    return out;
}

std::string format_settings(const SettingsValues& values) {
    json j = json::object();
    for (const auto& [k, v] : values) j[k] = v;
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace engine
