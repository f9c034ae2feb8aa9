#include "engine/engine.h"
#include <algorithm>
#include <cmath>
#include "engine/core/log.h"

namespace engine {


Engine::Engine(const ContentDb& content, const BehaviourRegistry& registry, EngineServices services, uint64_t seed)
    : content_(content), registry_(registry), services_(services), random_(seed) {
    static NullAudio silent_audio;
    static DesktopAds desktop_ads;
    static RecordingLinks no_links;
    static Settings memory_settings;
    static Settings memory_preferences;
    if (!services_.audio) services_.audio = &silent_audio;
    if (!services_.ads) services_.ads = &desktop_ads;
    if (!services_.links) services_.links = &no_links;
    if (!services_.settings) services_.settings = &memory_settings;
    if (!services_.preferences) services_.preferences = &memory_preferences;
    contacts_.set_layers(content.layers);
    // A busy level's working set, so the first minutes of play do not grow every list.
    world_.reserve(kWorkingSet);
    routines_.reserve(kWorkingSet);
    contacts_.reserve(kWorkingSet);
    proxies_.resize(kWorkingSet);
    events_.reserve(kWorkingSet);
    ghost_tags_.reserve(kWorkingSet);
    ghost_index_.reserve(4 * kWorkingSet);
    draw_entries_.reserve(kWorkingSet);
    draw_sorted_.reserve(kWorkingSet);
    draw_staged_.reserve(kWorkingSet);
    canvas_roots_.reserve(16);
    vibrations_.reserve(16);  // a frame asks for one or two; the platform drains them
    prepare_for_content();
    previous_ = current_;
    current_ = this;
}

void Engine::prepare_for_content() {
    prepare_behaviour_pools();
    prepare_child_lists();
    for (const auto* set : {&content_.templates, &content_.scenes})
        for (const auto& p : *set)
            for (const PrefabNode& n : p->nodes)
                if (n.collider) world_.prepare_collider(*n.collider);
}

void Engine::prepare_behaviour_pools() {
    // Every prototype of a type, so each pooled object has room for the largest of them.
    std::vector<std::pair<const BehaviourType*, std::vector<const Behaviour*>>> by_type;
    auto note = [&](const Prefab& p) {
        for (const PrefabNode& n : p.nodes)
            for (const auto& b : n.behaviours) {
                auto it = std::find_if(by_type.begin(), by_type.end(), [&](auto& e) { return e.first == &b->type(); });
                if (it == by_type.end()) { by_type.push_back({&b->type(), {}}); it = by_type.end() - 1; }
                it->second.push_back(b.get());
            }
    };
    for (const auto& t : content_.templates) note(*t);
    for (const auto& s : content_.scenes) note(*s);
    for (auto& [type, protos] : by_type) type->prepare(protos, std::min<size_t>(kPoolPerPrototype * protos.size(), kWorkingSet / 4));
}

void Engine::prepare_child_lists() {
    // The widest node in the content: any object made from it, or any list that fills up and
    // trades for a roomy one, then fits without growing in the middle of play.
    size_t widest = 0;
    std::vector<size_t> counts;
    auto note = [&](const Prefab& p) {
        counts.assign(p.nodes.size(), 0);
        for (const PrefabNode& n : p.nodes)
            if (n.parent >= 0) widest = std::max(widest, ++counts[size_t(n.parent)]);
    };
    for (const auto& t : content_.templates) note(*t);
    for (const auto& s : content_.scenes) note(*s);
    world_.reserve_roomy(kRoomySlots, widest);
}

Engine::~Engine() {
    Engine* self_prev = previous_;
    routines_.clear();
    current_ = self_prev;
}

bool Engine::load_scene_now(const std::string& name) {
    const Prefab* scene = content_.scene(name);
    if (!scene) {
        log(LogLevel::Error, "no scene named \"" + name + "\"");
        return false;
    }
    world_.remove_all_but_survivors();
    routines_.end_orphans([this](uint64_t k) { return world_.alive(k); });
    drag_owner_ = {};
    pressed_button_ = {};
    active_scene_ = name;
    ++scene_serial_;
    world_.instantiate(*scene);
    return true;
}

void Engine::step(float real_dt, std::span<const InputEvent> events) {
    ++frame_;
    dt_ = std::min(std::max(real_dt, 0.0f), max_step) * time_scale_;
    game_time_ += dt_;
    routines_.set_clock(game_time_, frame_);

    // 1. Platform events (life-cycle here; pointer events are replayed in the pointer phase).
    for (const InputEvent& e : events) {
        if (e.kind == InputEvent::Kind::Quit) quit_ = true;
        if (e.kind == InputEvent::Kind::FocusLost) focus_lost_ = true;
        if (e.kind == InputEvent::Kind::FocusGained) focus_lost_ = false;
    }
    ui_input_.read(events);
    start_phase();          // 2.
    pointer_phase(events);  // 3.
    ui_phase();             // 3b. keys and controllers press buttons as the pointer does
    update_phase();         // 4.
    routines_.run();        // 5.
    contact_phase();        // 6.
    if (!pending_scene_.empty()) {  // 7.
        std::string name = std::move(pending_scene_);
        pending_scene_.clear();
        load_scene_now(name);
    }
    world_.remove_destroyed();  // 8.
    routines_.end_orphans([this](uint64_t k) { return world_.alive(k); });
    for (auto& t : world_.removed_colliders()) ghost_tags_.push_back(t);
    world_.removed_colliders().clear();
    services_.settings->flush_if_changed();
    services_.preferences->flush_if_changed();
    // Real time: a shake begun just before a pause still settles.
    if (shake_left_ > 0) shake_left_ = std::max(0.0f, shake_left_ - std::min(std::max(real_dt, 0.0f), max_step));
}

void Engine::start_phase() {
    auto& pending = world_.pending_start();
    // What is decided here is read from the placements; only an object that starts is read.
    constexpr uint8_t kDone = Placement::kStarted | Placement::kDestroyed;
    // Index loop: objects created by a start step join this same phase.
    for (size_t i = 0; i < pending.size(); ++i) {
        // Made a frame ago and not touched since: the next one's lines are asked for now.
        if (i + 1 < pending.size()) world_.prefetch_object(pending[i + 1].index, kStartLines);
        const Handle h = pending[i];
        GameObject* o = world_.get(h);
        if (!o || (world_.placement(h).bits & kDone) || !world_.active_in_hierarchy(h)) continue;
        o->set_started(true);
        for (size_t b = 0; b < o->behaviours.size(); ++b) o->behaviours[b]->start();
        // Most objects keep the heading their start gives them. Worked out now, while the
        // object is at hand, the contact walk and drawing find it ready in the placement
        // instead of reading the object again once it has gone cold.
        o->heading();
    }
    std::erase_if(pending, [this](Handle h) { return !world_.get(h) || (world_.placement(h).bits & kDone); });
}

void Engine::pointer_phase(std::span<const InputEvent> events) {
    for (const std::string& name : taps_) {
        GameObject* o = world_.find(intern(name));
        std::string why;
        if (!o) messages_.push_back("tap: no active object named \"" + name + "\"");
        else if (!click(*o, &why)) messages_.push_back("tap \"" + name + "\": " + why);
    }
    taps_.clear();
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case InputEvent::Kind::PointerDown: {
            pointer_ = e.pos;
            pointer_held_ = true;
            focus_visible_ = false;  // a finger or mouse player does not need the ring
            if (GameObject* b = hit_button(e.pos)) {
                pressed_button_ = b->self;
                b->button->pressed = true;
            } else if (GameObject* d = hit_draggable(e.pos)) {
                drag_owner_ = d->self;
            }
            break;
        }
        case InputEvent::Kind::PointerMove:
            pointer_ = e.pos;
            break;
        case InputEvent::Kind::PointerUp: {
            pointer_ = e.pos;
            pointer_held_ = false;
            if (GameObject* b = world_.get(pressed_button_)) {
                b->button->pressed = false;
                if (hit_button(e.pos) == b) click(*b);
            }
            pressed_button_ = {};
            if (GameObject* d = world_.get(drag_owner_)) {
                drag_owner_ = {};
                for (Behaviour* beh : d->behaviours) if (beh->wants_pointer()) beh->on_release();
            }
            drag_owner_ = {};
            break;
        }
        default:
            break;
        }
    }
    if (GameObject* d = world_.get(drag_owner_)) {
        for (Behaviour* beh : d->behaviours) if (beh->wants_pointer()) beh->on_drag();
    }
}

// How far ahead the walks ask for placements: a miss to memory takes as long as a few dozen
// of these small steps, so asking sixteen ahead still left both walks waiting on memory in
// big scenes.
constexpr size_t kPrefetchPlacements = 32;
constexpr size_t kPrefetchBehaviours = 32;

void Engine::update_phase() {
    world_.begin_update(dt_);
    const size_t n = world_.order().size();  // objects spawned now start next frame
    for (size_t i = 0; i < n; ++i) {
        // Removal is at the end of the frame, so the order normally holds live objects only
        // (one destroyed earlier this frame still takes its step) and the walk reads neither
        // the objects nor their slots: the order, the placements and the behaviours.
        world_.prefetch_placement(i + kPrefetchPlacements, false);
        world_.prefetch_sole_behaviour(i + kPrefetchBehaviours);
        const Handle h = world_.order()[i];
        if (!world_.order_all_live() && !world_.get(h)) continue;
        if (!world_.placement(h).has(Placement::kStarted) || !world_.active_in_hierarchy(h)) {
            world_.hold_age(h, dt_);
            continue;
        }
        if (Behaviour* sole = world_.sole_behaviour_at(i)) {
            sole->update();
            continue;
        }
        // Objects with none or several behaviours: the list is on the object itself.
        const BehaviourList& list = world_.get(h)->behaviours;
        for (size_t b = 0; b < list.size(); ++b) list[b]->update();
    }
}

// From how many objects the contact walk goes through the slots in memory order: about where
// their placements (32 bytes each) outgrow a phone's or desktop's second-level cache.
constexpr size_t kStreamedContactWalk = 16384;

void Engine::contact_phase() {
    constexpr uint8_t kTakesPart = Placement::kStarted | Placement::kHasCollider | Placement::kColliderOn;
    // The solver's pairs and events come out sorted by key whatever order the proxies come in,
    // so the walk takes whichever order reads less. Creation order jumps about the slots: in a
    // scene whose placements outgrow the cache each jump is a miss, and walking the slots in
    // memory order streams them in, free slots (which never read as started) and all. A small
    // scene stays in the cache, and there its free slots would only be read for nothing.
    const uint32_t slots = world_.slot_count();
    const bool by_slot = world_.count() >= kStreamedContactWalk && slots <= 2 * world_.count();
    auto order = world_.order();
    // Nothing here runs a behaviour, so if the order held live objects only as the walk
    // began it still does, and the slots' generations need not be read.
    const bool all_live = world_.order_all_live();
    const size_t steps = by_slot ? slots : order.size();
    // Room for a proxy at every step; only the first proxy_count are this frame's.
    if (proxies_.size() < steps) proxies_.resize(steps);
    size_t proxy_count = 0;
    for (size_t i = 0; i < steps; ++i) {
        Handle h;
        const Placement* at;
        if (by_slot) {
            at = &world_.slot_placement(uint32_t(i));
            if (!at->has(kTakesPart)) continue;
            h = world_.slot_handle(uint32_t(i));
        } else {
            world_.prefetch_placement(i + kPrefetchPlacements, !all_live);
            h = order[i];
            if (!all_live && !world_.get(h)) continue;
            at = &world_.placement(h);
            if (!at->has(kTakesPart)) continue;
        }
        // A copy, of a collider's only: the proxy written below cannot be taken for it, so
        // nothing is read twice.
        const Placement place = *at;
        Affine wm;
        if (!(place.bits & (Placement::kChild | Placement::kHeadingStale))) {
            // A root whose heading is worked out, as nearly every collider is (every bullet):
            // its world matrix is its own placement's.
            if (!place.has(Placement::kActive)) continue;
            wm = World::local_matrix(place);
        } else {
            if (!world_.active_in_hierarchy(h)) continue;
            wm = world_.world_matrix(h);
        }
        const ColliderShape shape = GameObject::shape_of(place, world_.collider_box(h, place));
        const bool circle = shape.kind == ColliderShape::Kind::Circle;
        const Vec2 center = wm.apply(shape.offset);
        // The lengths of the two axes. Most colliders are bullets, unscaled roots whose axes are
        // a unit heading: a length that sums to exactly one needs no root, an axis of length one
        // no division, and axes of one length (as under a uniform scale: the same two squares,
        // summed the other way round) one root. Each short cut gives the same bits as the long way.
        const float length_x2 = wm.a * wm.a + wm.b * wm.b;
        const float sx = length_x2 == 1.0f ? 1.0f : std::sqrt(length_x2);
        const float sy = (wm.c == -wm.b) & (wm.d == wm.a) ? sx : std::sqrt(wm.c * wm.c + wm.d * wm.d);
        Vec2 half, axis{1, 0};
        if (!circle) {
            half = {shape.size.x * 0.5f * sx, shape.size.y * 0.5f * sy};
            axis = sx == 1.0f ? Vec2{wm.a, wm.b} : sx > 0 ? Vec2{wm.a / sx, wm.b / sx} : Vec2{1, 0};
        } else {
            half = {shape.radius * std::max(sx, sy), 0};
        }
        // Written over in place, each field once: the room is kept between frames, so the
        // proxy's defaults are never written first only to be written over.
        ContactProxy& p = proxies_[proxy_count++];
        p.key = h.key();
        p.layer = place.layer;
        p.kind = shape.kind;
        p.center = center;
        p.half = half;
        p.axis = axis;
    }
    const std::span<const ContactProxy> proxies(proxies_.data(), proxy_count);
    // Nothing to collide and nothing touching since the last frame: no events. The solver is
    // left uncalled then, so a scene without colliders (the boot screen) never runs it, and a
    // slow phone's browser does not compile it before the first frame.
    if (proxies.empty() && contacts_.current_pairs().empty())
        events_.clear();
    else
        contacts_.update(proxies, events_);
    ghosts_filed_ = false;
    auto resolve = [this](uint64_t key) -> GameObject* {
        if (GameObject* o = world_.get(Handle::from_key(key))) return o;
        const World::Removed* g = find_ghost(key);
        if (!g) return nullptr;
        ghost_.name = g->name;
        ghost_.tag = g->tag;
        ghost_.self = Handle::from_key(key);
        return &ghost_;
    };
    for (const ContactEvent& e : events_) {
        for (int side = 0; side < 2; ++side) {
            GameObject* self = world_.get(Handle::from_key(side == 0 ? e.a : e.b));
            if (!self) continue;
            GameObject* other = resolve(side == 0 ? e.b : e.a);
            if (!other) continue;
            // Callbacks may spawn; behaviours vector of `self` is not changed by that.
            for (size_t b = 0; b < self->behaviours.size(); ++b) {
                Behaviour* beh = self->behaviours[b];
                switch (e.kind) {
                case ContactEvent::Kind::Begin: beh->on_trigger_begin(*other); break;
                case ContactEvent::Kind::Stay: beh->on_trigger_stay(*other); break;
                case ContactEvent::Kind::End: beh->on_trigger_end(*other); break;
                }
            }
        }
    }
    ghost_tags_.clear();
}

// A storm removes about a thousand colliders a frame and ends a few hundred contacts with
// them, so then the removed ones are filed by key (on the first lookup of a frame) rather than
// scanned for each ending contact; a level's handful are scanned. The first one removed under
// a key is the one found.
const World::Removed* Engine::find_ghost(uint64_t key) {
    constexpr size_t kScannedGhosts = 32;
    if (ghost_tags_.size() <= kScannedGhosts) {
        for (const World::Removed& g : ghost_tags_)
            if (g.key == key) return &g;
        return nullptr;
    }
    const auto hash = [](uint64_t k) { return size_t((k * 0x9E3779B97F4A7C15ull) >> 32); };
    constexpr uint32_t kFree = ~uint32_t(0);
    if (!ghosts_filed_) {
        ghosts_filed_ = true;
        size_t size = 16;
        while (size < 2 * ghost_tags_.size()) size *= 2;  // at most half full: probes end soon
        ghost_index_.assign(size, kFree);
        for (uint32_t k = 0; k < ghost_tags_.size(); ++k) {
            size_t at = hash(ghost_tags_[k].key) & (size - 1);
            while (ghost_index_[at] != kFree && ghost_tags_[ghost_index_[at]].key != ghost_tags_[k].key) at = (at + 1) & (size - 1);
            if (ghost_index_[at] == kFree) ghost_index_[at] = k;
        }
    }
    const size_t mask = ghost_index_.size() - 1;
    for (size_t at = hash(key) & mask; ghost_index_[at] != kFree; at = (at + 1) & mask)
        if (ghost_tags_[ghost_index_[at]].key == key) return &ghost_tags_[ghost_index_[at]];
    return nullptr;
}

void Engine::set_screen(const ScreenShape& s) {
    screen_ = s;
    camera_.top = (s.height - kLogicalHeight) * 0.5f;
}

Vec2 Engine::canvas_to_screen(const GameObject& o) const {
    World& w = const_cast<World&>(world_);
    Vec3 p = w.position(o);
    // The element directly under the canvas root decides the anchor for its whole subtree.
    const GameObject* element = &o;
    for (const GameObject* up = w.get(o.parent()); up && !up->parent().null(); up = w.get(up->parent())) element = up;
    float ey = w.position(*element).y;
    constexpr float kEdgeBand = kLogicalHeight / 3;  // |y| beyond this: the top or bottom sixth
    float y;
    if (ey > kEdgeBand) y = screen_.safe_top + kLogicalHeight * 0.5f - p.y;
    else if (ey < -kEdgeBand) y = screen_.height - screen_.safe_bottom - kLogicalHeight * 0.5f - p.y;
    else y = screen_.height * 0.5f - p.y;
    return {kLogicalWidth * 0.5f + p.x, y};
}

GameObject* Engine::hit_button(Vec2 screen) {
    // Topmost first: later objects in creation order draw on top.
    auto order = world_.order();
    for (size_t i = order.size(); i-- > 0;) {
        GameObject* o = world_.get(order[i]);
        // A button that has not started is not there yet for the finger: it has never been drawn.
        if (!o || !o->button || !o->button->interactable || !o->started() || !o->in_canvas || !world_.active_in_hierarchy(*o)) continue;
        Vec2 s = world_.lossy_scale(*o);
        Vec2 c = canvas_to_screen(*o);
        float hw = std::fabs(o->button->size.x * s.x) * 0.5f, hh = std::fabs(o->button->size.y * s.y) * 0.5f;
        if (std::fabs(screen.x - c.x) <= hw && std::fabs(screen.y - c.y) <= hh) return o;
    }
    return nullptr;
}

GameObject* Engine::hit_draggable(Vec2 screen) {
    Vec2 w = camera_.screen_to_world(screen);
    for (Handle h : world_.order()) {
        GameObject* o = world_.get(h);
        if (!o || !o->collider_enabled() || !o->started() || !world_.active_in_hierarchy(*o)) continue;
        bool wants = false;
        for (Behaviour* b : o->behaviours) wants = wants || b->wants_pointer();
        if (!wants) continue;
        Affine m = world_.world_matrix(*o);
        const ColliderShape s = o->collider_shape();
        Vec2 c = m.apply(s.offset);
        float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
        Vec2 d = w - c;
        if (s.kind == ColliderShape::Kind::Circle) {
            if (length(d) <= s.radius * std::max(sx, sy)) return o;
        } else {
            Vec2 ax = sx > 0 ? Vec2{m.a / sx, m.b / sx} : Vec2{1, 0};
            float lx = d.x * ax.x + d.y * ax.y, ly = -d.x * ax.y + d.y * ax.x;
            if (std::fabs(lx) <= s.size.x * 0.5f * sx && std::fabs(ly) <= s.size.y * 0.5f * sy) return o;
        }
    }
    return nullptr;
}

bool Engine::click(GameObject& o, std::string* why) {
    if (!o.button) { if (why) *why = "it is not a button"; return false; }
    if (!o.button->interactable) { if (why) *why = "it is not interactable"; return false; }
    // Two taps can reach one frame: the first may show a panel, or ask for another scene. The
    // second must not reach behaviours that have not started (they hold nothing yet), nor act
    // on a scene that is about to be replaced.
    if (!pending_scene_.empty()) { if (why) *why = "a scene load is already under way"; return false; }
    if (!o.started()) { if (why) *why = "it has not started yet"; return false; }
    GameObject* target = o.button->target ? world_.get(Handle::from_key(o.button->target)) : &o;
    if (!target) { if (why) *why = "its target object is gone"; return false; }
    if (!target->started()) { if (why) *why = "its target object has not started yet"; return false; }
    for (Behaviour* b : target->behaviours) {
        if (b->type().name() != o.button->behaviour) continue;
        Operations call(o.button->operation);
        b->operations(call);
        if (call.found) return true;
    }
    if (why) *why = "no behaviour " + o.button->behaviour + " with operation " + o.button->operation;
    return false;
}

}  // namespace engine
