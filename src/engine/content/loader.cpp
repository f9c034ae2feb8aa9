#include "engine/content/content_files.h"
#include <algorithm>
#include <filesystem>
#include <set>
#include <cmath>
#include <limits>
#include "engine/audio/synth.h"
#include "engine/content/json_file.h"
#include "engine/core/quote.h"
#include "engine/render/art.h"

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace engine {

namespace {

std::string esc(const std::string& key) { return json_pointer_segment(key); }

std::string type_name(const ojson& j) { return j.type_name(); }

/// Reads one content file; throws ContentError with the parser's position on bad JSON.
/// Only regular files within the size limit are read, and nesting past the depth limit is
/// refused before parsing: deep values would overflow the stack of everything that walks them.
template <class J>
J read_json(const std::string& file) {
    std::string text, why;
    if (!read_regular_file(file, kMaxContentFileBytes, text, why)) throw ContentError(file, "", why);
    if (auto deep = json_too_deep(text))
        throw ContentError(file, *deep, "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    try {
        return J::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw ContentError(file, "", "is not valid JSON: " + quote(e.what(), 160));
    }
}

struct Ctx {
    const std::string& file;
    ContentDb& db;
    const BehaviourRegistry& registry;
    const ContentFiles& files;
    // Out of line: a slow phone's browser compiles a function whole when first called, and
    // the checks that fail are many and rarely taken.
    [[noreturn, gnu::noinline]] void fail(const std::string& ptr, const std::string& msg) const;
    /// A problem with `key` of the object at `ptr`.
    [[noreturn, gnu::noinline]] void fail(const std::string& ptr, const char* key, const char* msg) const;
};

void Ctx::fail(const std::string& ptr, const std::string& msg) const { throw ContentError(file, ptr, msg); }
void Ctx::fail(const std::string& ptr, const char* key, const char* msg) const {
    throw ContentError(file, ptr + "/" + key, msg);
}

/// A number that fits a float: 1e300 is refused rather than read as infinity.
float num(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (!j.is_number()) c.fail(ptr, "expected a number, got " + type_name(j));
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        c.fail(ptr, "expected a number of ordinary size, got " + j.dump());
    return float(d);
}

float num_at_least(const Ctx& c, const ojson& j, const std::string& ptr, float low, const char* what) {
    float v = num(c, j, ptr);
    if (v < low) c.fail(ptr, std::string("expected ") + what + ", got " + j.dump());
    return v;
}

/// A whole number that fits an int: 4294967297 is refused rather than wrapped to 1.
int whole(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (!j.is_number_integer()) c.fail(ptr, "expected a whole number, got " + type_name(j));
    bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                       : j.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                             j.get<int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) c.fail(ptr, "expected a whole number from " + std::to_string(std::numeric_limits<int>::min()) + " to " +
                               std::to_string(std::numeric_limits<int>::max()) + ", got " + j.dump());
    return j.get<int>();
}

Vec3 vec3(const Ctx& c, const ojson& j, const std::string& ptr, Vec3 fallback, bool number_is_z) {
    if (j.is_number()) {
        float v = num(c, j, ptr);
        return number_is_z ? Vec3{fallback.x, fallback.y, v} : Vec3{v, v, fallback.z};
    }
    if (!j.is_array() || j.size() < 2 || j.size() > 3) c.fail(ptr, "expected an array of 2 or 3 numbers");
    Vec3 v = fallback;
    v.x = num(c, j[0], ptr + "/0");
    v.y = num(c, j[1], ptr + "/1");
    if (j.size() == 3) v.z = num(c, j[2], ptr + "/2");
    return v;
}

Vec2 vec2(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (!j.is_array() || j.size() != 2) c.fail(ptr, "expected an array of 2 numbers");
    return {num(c, j[0], ptr + "/0"), num(c, j[1], ptr + "/1")};
}

/// Sizes: a negative one would turn a box or a control inside out.
Vec2 size2(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (!j.is_array() || j.size() != 2) c.fail(ptr, "expected an array of 2 numbers");
    return {num_at_least(c, j[0], ptr + "/0", 0, "a size of 0 or more"),
            num_at_least(c, j[1], ptr + "/1", 0, "a size of 0 or more")};
}

Color color(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        auto hex = [&](size_t i) {
            auto h = [&](char ch) -> int {
                if (ch >= '0' && ch <= '9') return ch - '0';
                if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
                c.fail(ptr, "expected a colour like \"#rrggbb\" or \"#rrggbbaa\"");
            };
            return float(h(s[i]) * 16 + h(s[i + 1])) / 255.0f;
        };
        if (s.size() != 7 && s.size() != 9) c.fail(ptr, "expected a colour like \"#rrggbb\" or \"#rrggbbaa\"");
        if (s[0] != '#') c.fail(ptr, "expected a colour like \"#rrggbb\" or \"#rrggbbaa\"");
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.fail(ptr, "expected a colour: \"#rrggbb\" or [r, g, b, a]");
    auto channel = [&](size_t i) { return num_at_least(c, j[i], ptr + "/" + std::to_string(i), 0, "a colour channel of 0 or more"); };
    Color col{channel(0), channel(1), channel(2), 1};
    if (j.size() == 4) col.a = channel(3);
    return col;
}

void check_keys(const Ctx& c, const ojson& j, const std::string& ptr, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) c.fail(ptr, "expected an object, got " + type_name(j));
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            c.fail(ptr + "/" + esc(k), "unknown key (expected one of: " + list + ")");
        }
    }
}

ArtId art_ref(const Ctx& c, const ojson& j, const std::string& ptr) {
    if (!j.is_string()) c.fail(ptr, "expected the name of a piece of art, got " + type_name(j));
    ArtId id = c.db.art.find(j.get<std::string>());
    if (!id || c.files.art_refused[id]) c.fail(ptr, "no art named " + quote(j.get<std::string>()) + " in art/");
    return id;
}

/// Designer fields from JSON, using the behaviour's own field list.
class FieldReader final : public Fields {
public:
    FieldReader(const Ctx& c, const ojson& j, std::string ptr, const std::vector<std::pair<std::string, int>>& names)
        : c_(c), j_(j), ptr_(std::move(ptr)), node_names_(names) {}

    void field(const char* n, bool& v) override {
        if (auto* x = take(n)) { if (!x->is_boolean()) bad(n, "true or false", *x); v = x->get<bool>(); }
    }
    void field(const char* n, int& v) override {
        if (auto* x = take(n)) v = whole(c_, *x, at(n));
    }
    void field(const char* n, float& v) override {
        if (auto* x = take(n)) v = num(c_, *x, at(n));
    }
    void field(const char* n, std::string& v) override {
        if (auto* x = take(n)) { if (!x->is_string()) bad(n, "a string", *x); v = x->get<std::string>(); }
    }
    void field(const char* n, TemplateRef& v) override { if (auto* x = take(n)) v = tpl(*x, at(n)); }
    void field(const char* n, ObjectRef& v) override { if (auto* x = take(n)) v = obj(*x, at(n)); }
    void field(const char* n, SpriteRef& v) override { if (auto* x = take(n)) v = spr(*x, at(n)); }
    void field(const char* n, std::vector<TemplateRef>& v) override { list(n, v, [&](const ojson& x, const std::string& p) { return tpl(x, p); }); }
    void field(const char* n, std::vector<ObjectRef>& v) override { list(n, v, [&](const ojson& x, const std::string& p) { return obj(x, p); }); }
    void field(const char* n, std::vector<SpriteRef>& v) override { list(n, v, [&](const ojson& x, const std::string& p) { return spr(x, p); }); }

    void finish(const std::string& behaviour) {
        for (auto& [k, v] : j_.items()) {
            if (!seen_.count(k)) {
                std::string list;
                for (auto& s : known_) list += (list.empty() ? "" : ", ") + s;
                c_.fail(ptr_ + "/" + esc(k), "unknown field of " + behaviour + " (fields: " + (list.empty() ? "none" : list) + ")");
            }
        }
    }

private:
    std::string at(const char* n) const { return ptr_ + "/" + esc(n); }
    const ojson* take(const char* n) {
        known_.push_back(n);
        auto it = j_.find(n);
        if (it == j_.end()) return nullptr;
        seen_.insert(n);
        return &*it;
    }
    [[noreturn]] void bad(const char* n, const char* expected, const ojson& got) const {
        c_.fail(at(n), std::string("expected ") + expected + ", got " + type_name(got));
    }
    template <class T, class F> void list(const char* n, std::vector<T>& v, F&& one) {
        const ojson* x = take(n);
        if (!x) return;
        if (!x->is_array()) c_.fail(at(n), "expected an array, got " + type_name(*x));
        v.clear();
        for (size_t i = 0; i < x->size(); ++i) v.push_back(one((*x)[i], at(n) + "/" + std::to_string(i)));
    }
    TemplateRef tpl(const ojson& x, const std::string& p) const {
        if (x.is_null()) return {};
        if (!x.is_string() || x.get<std::string>().empty() || x.get<std::string>()[0] != '@')
            c_.fail(p, "expected a template reference like \"@group/Name\" or null");
        std::string name = x.get<std::string>().substr(1);
        const std::vector<std::string>& names = c_.files.template_names;
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) c_.fail(p, "no template " + quote(name) + " under templates/");
        return TemplateRef{uint32_t(it - names.begin() + 1)};
    }
    ObjectRef obj(const ojson& x, const std::string& p) const {
        if (x.is_null()) return {};
        if (!x.is_string() || x.get<std::string>().size() < 2 || x.get<std::string>()[0] != '#')
            c_.fail(p, "expected an object reference like \"#Name\" (an object of this same file) or null");
        std::string name = x.get<std::string>().substr(1);
        int found = -1, count = 0;
        for (auto& [nm, idx] : node_names_) if (nm == name) { found = idx; ++count; }
        if (count == 0) c_.fail(p, "no object named " + quote(name) + " in this file");
        if (count > 1) c_.fail(p, "more than one object is named " + quote(name) + " in this file");
        ObjectRef r;
        r.local = found;
        return r;
    }
    SpriteRef spr(const ojson& x, const std::string& p) const {
        if (x.is_null()) return {};
        return SpriteRef{art_ref(c_, x, p)};
    }

    const Ctx& c_;
    const ojson& j_;
    std::string ptr_;
    const std::vector<std::pair<std::string, int>>& node_names_;
    std::set<std::string> seen_;
    std::vector<std::string> known_;
};

struct PendingNode {
    const ojson* json;
    std::string ptr;
};

// Each part of an object is read by a function of its own: a slow phone's browser compiles a
// function when first called, and the first scene uses only a few of the parts.
[[gnu::noinline]] void read_sprite(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"art", "order", "visible", "color", "grow", "fade"});
    SpriteRenderer s;
    if (v.contains("art")) s.sprite = v["art"].is_null() ? 0 : art_ref(c, v["art"], p + "/art");
    if (v.contains("order")) s.order = whole(c, v["order"], p + "/order");
    if (v.contains("visible")) { if (!v["visible"].is_boolean()) c.fail(p, "visible", "expected true or false"); s.visible = v["visible"].get<bool>(); }
    if (v.contains("color")) s.color = color(c, v["color"], p + "/color");
    if (v.contains("grow")) s.grow = num(c, v["grow"], p + "/grow");
    if (v.contains("fade")) s.fade = num(c, v["fade"], p + "/fade");
    n.sprite = s;
}

[[gnu::noinline]] void read_collider(const Ctx& c, const ojson& j, const std::string& ptr, const ojson& v, PrefabNode& n) {
    const std::string p = ptr + "/collider";
    check_keys(c, v, p, {"box", "circle", "offset", "enabled"});
    Collider col;
    if (v.contains("box")) { col.shape.kind = ColliderShape::Kind::Box; col.shape.size = size2(c, v["box"], p + "/box"); }
    else if (v.contains("circle")) { col.shape.kind = ColliderShape::Kind::Circle; col.shape.radius = num_at_least(c, v["circle"], p + "/circle", 0, "a radius of 0 or more"); }
    else c.fail(p, "expected \"box\": [w, h] or \"circle\": r");
    if (v.contains("offset")) col.shape.offset = vec2(c, v["offset"], p + "/offset");
    if (v.contains("enabled")) { if (!v["enabled"].is_boolean()) c.fail(p, "enabled", "expected true or false"); col.enabled = v["enabled"].get<bool>(); }
    std::string layer = "default";
    if (auto l = j.find("layer"); l != j.end()) { if (!l->is_string()) c.fail(ptr, "layer", "expected a layer name"); layer = l->get<std::string>(); }
    int idx = c.db.layers.index_of(layer);
    if (idx < 0) c.fail(ptr + "/layer", "no layer " + quote(layer) + " in config.json");
    col.layer = uint8_t(idx);
    n.collider = col;
}

[[gnu::noinline]] void read_audio(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"clip", "volume", "loop", "play_on_start"});
    AudioSource a;
    if (!v.contains("clip") || !v["clip"].is_string()) c.fail(p, "clip", "expected the name of a sound or music");
    a.clip = c.db.clip(v["clip"].get<std::string>());
    if (!a.clip || c.files.clip_refused[a.clip]) c.fail(p + "/clip", "no sound or music named " + quote(v["clip"].get<std::string>()));
    if (v.contains("volume")) a.volume = num_at_least(c, v["volume"], p + "/volume", 0, "a volume of 0 or more");
    if (v.contains("loop")) { if (!v["loop"].is_boolean()) c.fail(p, "loop", "expected true or false"); a.loop = v["loop"].get<bool>(); }
    if (v.contains("play_on_start")) { if (!v["play_on_start"].is_boolean()) c.fail(p, "play_on_start", "expected true or false"); n.play_on_start = v["play_on_start"].get<bool>(); }
    n.audio = a;
}

[[gnu::noinline]] void read_text(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"text", "size", "color", "align"});
    TextLabel t;
    if (v.contains("text")) { if (!v["text"].is_string()) c.fail(p, "text", "expected a string"); t.text = v["text"].get<std::string>(); }
    if (v.contains("size")) t.size = num_at_least(c, v["size"], p + "/size", 0, "a text size of 0 or more");
    if (v.contains("color")) t.color = color(c, v["color"], p + "/color");
    if (v.contains("align")) {
        const ojson& a = v["align"];
        if (a == "left") t.align = -1; else if (a == "center") t.align = 0; else if (a == "right") t.align = 1;
        else c.fail(p, "align", "expected \"left\", \"center\" or \"right\"");
    }
    n.text = t;
}

[[gnu::noinline]] void read_image(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"art", "size", "color"});
    ImageControl im;
    if (v.contains("art")) im.sprite = v["art"].is_null() ? 0 : art_ref(c, v["art"], p + "/art");
    if (v.contains("size")) im.size = size2(c, v["size"], p + "/size");
    if (v.contains("color")) im.color = color(c, v["color"], p + "/color");
    n.image = im;
}

[[gnu::noinline]] void read_slider(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"size", "value", "back", "fill", "back_art"});
    Slider s;
    if (v.contains("size")) s.size = size2(c, v["size"], p + "/size");
    if (v.contains("value")) {
        s.value = num(c, v["value"], p + "/value");
        if (s.value < 0 || s.value > 1) c.fail(p + "/value", "expected a value from 0 to 1, got " + v["value"].dump());
    }
    if (v.contains("back")) s.back = color(c, v["back"], p + "/back");
    if (v.contains("fill")) s.fill = color(c, v["fill"], p + "/fill");
    if (v.contains("back_art")) s.back_art = art_ref(c, v["back_art"], p + "/back_art");
    n.slider = s;
}

[[gnu::noinline]] void read_button(const Ctx& c, const ojson& v, const std::string& p, PrefabNode& n) {
    check_keys(c, v, p, {"size", "behaviour", "call", "target", "keys", "focus"});
    Button b;
    if (v.contains("size")) b.size = size2(c, v["size"], p + "/size");
    if (!v.contains("behaviour") || !v["behaviour"].is_string()) c.fail(p, "behaviour", "expected the name of the behaviour to call");
    if (!v.contains("call") || !v["call"].is_string()) c.fail(p, "call", "expected the name of the operation to call");
    b.behaviour = v["behaviour"].get<std::string>();
    b.operation = v["call"].get<std::string>();
    if (v.contains("keys")) {
        const ojson& keys = v["keys"];
        if (!keys.is_array()) c.fail(p, "keys", "expected a list of \"back\" and \"pause\"");
        else
            for (size_t k = 0; k < keys.size(); ++k) {
                if (keys[k] == "back") b.actions |= Button::OnBack;
                else if (keys[k] == "pause") b.actions |= Button::OnPause;
                else c.fail(p + "/keys/" + std::to_string(k), "expected \"back\" or \"pause\"");
            }
    }
    if (v.contains("focus")) {
        if (!v["focus"].is_boolean()) c.fail(p, "focus", "expected true or false");
        else b.focus = v["focus"].get<bool>();
    }
    n.button = b;
}

void flatten(const Ctx& c, const ojson& j, const std::string& ptr, int parent, Prefab& out, std::vector<PendingNode>& pend) {
    check_keys(c, j, ptr, {"name", "tag", "layer", "active", "survive_loads", "canvas", "position", "rotation", "scale",
                           "sprite", "collider", "audio", "text", "image", "button", "slider", "behaviours", "children", "comment"});
    PrefabNode n;
    n.parent = parent;
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) c.fail(ptr, "name", "expected a string");
        n.name = intern(it->get<std::string>());
    }
    if (auto it = j.find("tag"); it != j.end()) {
        if (!it->is_string()) c.fail(ptr, "tag", "expected a string");
        n.tag = intern(it->get<std::string>());
    }
    auto flag = [&](const char* k, bool& v) {
        if (auto it = j.find(k); it != j.end()) { if (!it->is_boolean()) c.fail(ptr, k, "expected true or false"); v = it->get<bool>(); }
    };
    flag("active", n.active);
    flag("survive_loads", n.survive_loads);
    flag("canvas", n.canvas);
    if (auto it = j.find("position"); it != j.end()) n.position = vec3(c, *it, ptr + "/position", {}, false);
    if (auto it = j.find("rotation"); it != j.end()) n.rotation = vec3(c, *it, ptr + "/rotation", {}, true);
    // A negative scale mirrors (colliders take its size), so only its finiteness is checked.
    if (auto it = j.find("scale"); it != j.end()) n.scale = vec3(c, *it, ptr + "/scale", {1, 1, 1}, false);
    if (auto it = j.find("sprite"); it != j.end()) read_sprite(c, *it, ptr + "/sprite", n);
    if (auto it = j.find("collider"); it != j.end()) read_collider(c, j, ptr, *it, n);
    else if (j.contains("layer")) c.fail(ptr, "layer", "a layer needs a collider");
    if (auto it = j.find("audio"); it != j.end()) read_audio(c, *it, ptr + "/audio", n);
    if (auto it = j.find("text"); it != j.end()) read_text(c, *it, ptr + "/text", n);
    if (auto it = j.find("image"); it != j.end()) read_image(c, *it, ptr + "/image", n);
    if (auto it = j.find("slider"); it != j.end()) read_slider(c, *it, ptr + "/slider", n);
    if (auto it = j.find("button"); it != j.end()) read_button(c, *it, ptr + "/button", n);
    out.nodes.push_back(std::move(n));
    pend.push_back({&j, ptr});
    int self = int(out.nodes.size() - 1);
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) c.fail(ptr, "children", "expected an array of objects");
        for (size_t i = 0; i < it->size(); ++i) flatten(c, (*it)[i], ptr + "/children/" + std::to_string(i), self, out, pend);
    }
}

/// A button's target and its bound operation. Out of line: a scene without buttons (the first
/// one a page shows) never calls it, so the browser never compiles it for that scene.
[[gnu::noinline]] void check_button(const Ctx& c, const ojson& j, const std::string& ptr, const Prefab& out,
                                    const std::vector<std::pair<std::string, int>>& names, size_t i, PrefabNode& n) {
    const ojson& bj = j["button"];
    int target = int(i);
    if (bj.contains("target")) {
        const ojson& t = bj["target"];
        std::string want = t.is_string() && t.get<std::string>().size() > 1 && t.get<std::string>()[0] == '#' ? t.get<std::string>().substr(1) : "";
        if (want.empty()) c.fail(ptr + "/button/target", "expected an object reference like \"#Name\"");
        target = -1;
        for (auto& [nm, idx] : names) if (nm == want) target = idx;
        if (target < 0) c.fail(ptr + "/button/target", "no object named " + quote(want) + " in this file");
        n.button_target = target;
    }
    // The bound operation must exist, so a typo fails at load and not at the first tap.
    bool found = false;
    std::vector<std::string> ops;
    for (auto& b : out.nodes[size_t(target)].behaviours) {
        if (b->type().name() != n.button->behaviour) continue;
        Operations list;
        b->operations(list);
        ops = list.names;
        found = std::find(ops.begin(), ops.end(), n.button->operation) != ops.end();
    }
    if (!found) {
        if (target > int(i)) return;  // checked once the target's behaviours are read
        std::string have;
        for (auto& o : ops) have += (have.empty() ? "" : ", ") + o;
        c.fail(ptr + "/button", "the target has no behaviour " + quote(n.button->behaviour) + " with operation " +
                                    quote(n.button->operation) + (have.empty() ? "" : " (it has: " + have + ")"));
    }
}

/// The bound operation of a button whose target comes later in the file.
[[gnu::noinline]] void check_later_target(const Ctx& c, const Prefab& out, const std::string& ptr, const PrefabNode& n) {
    bool found = false;
    for (auto& b : out.nodes[size_t(n.button_target)].behaviours) {
        if (b->type().name() != n.button->behaviour) continue;
        Operations list;
        b->operations(list);
        found = std::find(list.names.begin(), list.names.end(), n.button->operation) != list.names.end();
    }
    if (!found) c.fail(ptr + "/button", "the target has no behaviour " + quote(n.button->behaviour) + " with operation " + quote(n.button->operation));
}

/// Behaviours and references, once every node of the file is known.
void finish_nodes(const Ctx& c, Prefab& out, const std::vector<PendingNode>& pend) {
    std::vector<std::pair<std::string, int>> names;
    for (size_t i = 0; i < out.nodes.size(); ++i) names.emplace_back(name_text(out.nodes[i].name), int(i));
    for (size_t i = 0; i < out.nodes.size(); ++i) {
        const ojson& j = *pend[i].json;
        const std::string& ptr = pend[i].ptr;
        PrefabNode& n = out.nodes[i];
        if (auto it = j.find("behaviours"); it != j.end()) {
            if (!it->is_object()) c.fail(ptr, "behaviours", "expected an object of behaviour name to fields");
            for (auto& [bname, fields] : it->items()) {
                std::string bp = ptr + "/behaviours/" + esc(bname);
                const BehaviourType* t = c.registry.find(bname);
                if (!t) c.fail(bp, "unknown behaviour " + quote(bname));
                if (!fields.is_object()) c.fail(bp, "expected an object of field values");
                auto proto = t->make_prototype();
                FieldReader reader(c, fields, bp, names);
                proto->fields(reader);
                reader.finish(bname);
                n.behaviours.push_back(std::move(proto));
            }
        }
        if (n.button) check_button(c, j, ptr, out, names, i, n);
    }
    // Buttons whose target comes later in the file.
    for (size_t i = 0; i < out.nodes.size(); ++i) {
        const PrefabNode& n = out.nodes[i];
        if (n.button && n.button_target > int(i)) check_later_target(c, out, pend[i].ptr, n);
    }
}

std::vector<std::string> files_under(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string content_name(std::string_view file) {
    // Plain string work, as std::filesystem's stem() would give for these names: asking the
    // file system's path type costs a slow phone several milliseconds for 250 files.
    const size_t slash = file.rfind('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && name != "..") name = name.substr(0, dot);
    return std::string(name);
}

bool ContentFiles::list(const std::string& dir) {
    fs::path r(dir);
    if (!fs::is_directory(r)) return false;
    art = files_under(r / "art");
    clips = files_under(r / "sounds");
    sounds = clips.size();
    for (std::string& f : files_under(r / "music")) clips.push_back(std::move(f));
    templates = files_under(r / "templates");
    scenes = files_under(r / "scenes");
    finish(dir);
    return true;
}

void ContentFiles::finish(const std::string& dir) {
    fs::path r(dir);
    root = dir;
    config = (r / "config.json").string();
    template_names.clear();
    // "group/Name" from ".../templates/group/Name.json" (plain string work: asking the file
    // system for relative paths costs a slow phone tens of milliseconds for 200 files).
    const size_t prefix = (r / "templates").string().size() + 1;
    for (const std::string& f : templates) {
        std::string_view rel = std::string_view(f).substr(prefix);
        const size_t slash = rel.rfind('/');
        template_names.push_back(std::string(rel.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + content_name(rel));
    }
    art_refused.assign(art.size() + 1, false);
    clip_refused.assign(clips.size() + 1, false);
}

void ContentFiles::name_entries(ContentDb& db) const {
    for (const std::string& f : art) {
        db.art.add(Art{content_name(f), {}, {1, 1}, false});
        db.art_sources.push_back({f, {}, false});
    }
    for (size_t i = 0; i < clips.size(); ++i) {
        db.clips.push_back(Clip{content_name(clips[i]), {}});
        db.clip_sources.push_back({clips[i], {}, i >= sounds});
    }
    for (size_t i = 0; i < templates.size(); ++i) {
        db.templates.push_back(std::make_unique<Prefab>());
        db.templates.back()->name = template_names[i];
        db.templates.back()->file = templates[i];
    }
}

void read_config(const std::string& cfg_file, ContentDb& db, const BehaviourRegistry& registry, const ContentFiles& files) {
    // The first scene, layers and which layers touch, settings such as the store link.
    ojson cfg = read_json<ojson>(cfg_file);
    Ctx c{cfg_file, db, registry, files};
    check_keys(c, cfg, "", {"first_scene", "layers", "collide", "store_url", "comment"});
    if (!cfg.contains("first_scene") || !cfg["first_scene"].is_string()) c.fail("/first_scene", "expected the name of the first scene");
    db.first_scene = cfg["first_scene"].get<std::string>();
    if (!cfg.contains("layers") || !cfg["layers"].is_array()) c.fail("/layers", "expected an array of layer names");
    if (cfg["layers"].size() > size_t(kMaxLayers)) c.fail("/layers", "at most " + std::to_string(kMaxLayers) + " layers");
    for (size_t i = 0; i < cfg["layers"].size(); ++i) {
        if (!cfg["layers"][i].is_string()) c.fail("/layers/" + std::to_string(i), "expected a layer name");
        db.layers.names.push_back(cfg["layers"][i].get<std::string>());
    }
    if (cfg.contains("collide")) {
        const ojson& pairs = cfg["collide"];
        if (!pairs.is_array()) c.fail("/collide", "expected an array of [layer, layer] pairs");
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::string p = "/collide/" + std::to_string(i);
            if (!pairs[i].is_array() || pairs[i].size() != 2 || !pairs[i][0].is_string() || !pairs[i][1].is_string())
                c.fail(p, "expected a pair of layer names");
            int a = db.layers.index_of(pairs[i][0].get<std::string>()), b = db.layers.index_of(pairs[i][1].get<std::string>());
            if (a < 0) c.fail(p + "/0", "no layer " + quote(pairs[i][0].get<std::string>()));
            if (b < 0) c.fail(p + "/1", "no layer " + quote(pairs[i][1].get<std::string>()));
            db.layers.set(a, b);
        }
    }
    // Converted in place: writing it out and parsing it again would run a second parser (and a
    // writer) before a page's first frame.
    db.config = nlohmann::json(cfg);
}

void read_art(ArtId id, ContentDb& db, ContentFiles& files, const LoadOptions& options) {
    const std::string& file = files.art[id - 1];
    try {
        nlohmann::json j = read_json<nlohmann::json>(file);
        std::string name = content_name(file);
        bool ui = j.is_object() && j.value("space", std::string()) == "ui";
        // Sizes only: the description is checked but nothing is drawn.
        Art a = options.world_pixels_per_unit > 0 ? rasterize_art(name, j, ui ? options.ui_scale : options.world_pixels_per_unit)
                                                  : check_art(name, j);
        a.ui = ui;
        db.art.replace(id, std::move(a));
        db.art_sources[id] = {file, std::move(j), false};
    } catch (...) {
        files.art_refused[id] = true;
        throw;
    }
}

void read_clip(ClipId id, ContentDb& db, ContentFiles& files, const LoadOptions& options) {
    const std::string& file = files.clips[id - 1];
    const bool music = id > files.sounds;
    try {
        nlohmann::json j = read_json<nlohmann::json>(file);
        std::string name = content_name(file);
        Clip clip;
        if (options.synthesize_audio) clip = music ? synthesize_music(name, j) : synthesize_sound(name, j);
        clip.name = name;
        db.clips[id] = std::move(clip);
        db.clip_sources[id] = {file, std::move(j), music};
    } catch (...) {
        files.clip_refused[id] = true;
        throw;
    }
}

void read_template(size_t index, ContentDb& db, const BehaviourRegistry& registry, const ContentFiles& files) {
    const std::string& file = files.templates[index];
    Prefab& p = *db.templates[index];
    try {
        ojson j = read_json<ojson>(file);
        Ctx c{file, db, registry, files};
        std::vector<PendingNode> pend;
        flatten(c, j, "", -1, p, pend);
        finish_nodes(c, p, pend);
    } catch (...) {
        p.nodes.clear();  // half a template is never spawned
        throw;
    }
}

void read_scene(const std::string& file, ContentDb& db, const BehaviourRegistry& registry, const ContentFiles& files) {
    ojson j = read_json<ojson>(file);
    Ctx c{file, db, registry, files};
    check_keys(c, j, "", {"objects", "comment"});
    if (!j.contains("objects") || !j["objects"].is_array()) c.fail("/objects", "expected an array of objects");
    auto p = std::make_unique<Prefab>();
    p->name = content_name(file);
    p->file = file;
    std::vector<PendingNode> pend;
    for (size_t k = 0; k < j["objects"].size(); ++k) flatten(c, j["objects"][k], "/objects/" + std::to_string(k), -1, *p, pend);
    finish_nodes(c, *p, pend);
    auto at = std::upper_bound(db.scenes.begin(), db.scenes.end(), file, [](const std::string& f, const auto& s) { return f < s->file; });
    db.scenes.insert(at, std::move(p));
}

}  // namespace engine
