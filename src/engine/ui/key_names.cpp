/*
 * Translates key and pad button names into engine values and back, with one table per device
 * serving both directions. Reading lowercases the input before the lookup, so table entries have
 * to be lower case to match. Writing walks the same table, so a non-empty name produced here can
 * be read back.
 */
#include "engine/ui/key_names.h"
#include <cctype>
#include <string>

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct KeyName { const char* name; Key key; };
constexpr KeyName kKeys[] = {
    {"escape", Key::Escape}, {"back", Key::Back}, {"p", Key::P}, {"f11", Key::F11}, {"enter", Key::Enter},
    {"space", Key::Space}, {"tab", Key::Tab}, {"up", Key::Up}, {"down", Key::Down}, {"left", Key::Left},
    {"right", Key::Right}, {"w", Key::W}, {"a", Key::A}, {"s", Key::S}, {"d", Key::D},
};

struct PadName { const char* name; PadButton button; };
constexpr PadName kPads[] = {
    {"a", PadButton::A}, {"b", PadButton::B}, {"start", PadButton::Start}, {"back", PadButton::Back},
    {"up", PadButton::Up}, {"down", PadButton::Down}, {"left", PadButton::Left}, {"right", PadButton::Right},
};

}  // namespace

bool key_from_name(std::string_view name, InputEvent& out) {
    std::string n = lower(name);
    // Both flags are written even when the name turns out to be unknown; the key is set only on a
    // match.
    out.alt = out.shift = false;
    // Prefixes may come in either order: "Shift+Alt+Tab" sets both flags and leaves "tab" for the
    // table.
    for (;;) {
        if (n.rfind("alt+", 0) == 0) { out.alt = true; n.erase(0, 4); }
        else if (n.rfind("shift+", 0) == 0) { out.shift = true; n.erase(0, 6); }
        else break;
    }
    for (const KeyName& k : kKeys)
        if (n == k.name) { out.key = k.key; return true; }
    return false;
}

bool pad_from_name(std::string_view name, PadButton& out) {
    std::string n = lower(name);
    for (const PadName& p : kPads)
        if (n == p.name) { out = p.button; return true; }
    return false;
}

}  // namespace engine

namespace engine {

std::string key_name(const InputEvent& e) {
    for (const KeyName& k : kKeys) {
        if (k.key != e.key) continue;
        std::string n = k.name;
        // "f11" becomes "F11" and "up" becomes "Up"; key_from_name ignores case, so both still
        // read back.
        n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
        return std::string(e.alt ? "Alt+" : "") + (e.shift ? "Shift+" : "") + n;
    }
    return "";
}

const char* pad_name(PadButton b) {
    for (const PadName& p : kPads)
        if (p.button == b) return p.name;
    return "";
}

}  // namespace engine
