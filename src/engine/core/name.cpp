/*
 * Keeps one process-wide table in which a string's id is its position in the text list; entries
 * are never removed, so ids stay valid.
 */
#include "engine/core/name.h"
#include <deque>
#include <unordered_map>

namespace engine {
namespace {
struct Table {
    std::deque<std::string> texts{""};  // deque keeps string addresses stable for the map keys
    std::unordered_map<std::string_view, NameId> ids{{texts.front(), 0}};
};
Table& table() { static Table t; return t; }
}  // namespace

NameId intern(std::string_view s) {
    auto& t = table();
    if (auto it = t.ids.find(s); it != t.ids.end()) return it->second;
    t.texts.emplace_back(s);
    NameId id = NameId(t.texts.size() - 1);
    // The key must view the stored copy, as the caller's buffer may not last.
    t.ids.emplace(t.texts.back(), id);
    return id;
}

const std::string& name_text(NameId id) {
    auto& t = table();
    return id < t.texts.size() ? t.texts[id] : t.texts[0];
}

}  // namespace engine
