#include "engine/scene/world.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

struct World::Chunk {
    Placement placement[kChunk];
    ColliderBox collider[kChunk];
    GameObject* objects;  ///< made in place over the arrays above

    Chunk() {
        objects = static_cast<GameObject*>(::operator new(sizeof(GameObject) * kChunk, std::align_val_t(alignof(GameObject))));
        for (uint32_t i = 0; i < kChunk; ++i) new (&objects[i]) GameObject(placement[i], collider[i]);
    }
    ~Chunk() {
        for (uint32_t i = 0; i < kChunk; ++i) objects[i].~GameObject();
        ::operator delete(objects, std::align_val_t(alignof(GameObject)));
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
};

World::World() = default;

World::~World() {
    for (Handle h : order_) {
        if (GameObject* o = get(h)) {
            for (Behaviour* b : o->behaviours) b->type().release(b);
            o->behaviours.clear();
        }
    }
}

void World::add_chunk() {
    chunks_.push_back(std::make_unique<Chunk>());
    Chunk& c = *chunks_.back();
    object_chunks_.push_back(c.objects);
    placement_chunks_.push_back(c.placement);
    collider_chunks_.push_back(c.collider);
    // Room for the usual few children up front, so reusing a slot for a differently shaped
    // object does not have to grow its list mid-game.
    for (uint32_t i = 0; i < kChunk; ++i) c.objects[i].children.reserve(kUsualChildren);
}

void World::size_slot_lists() {
    generations_.resize(chunks_.size() * kChunk);
    aged_from_.resize(generations_.size());
    removed_bits_.resize(generations_.size() / 64);
}

void World::reserve(size_t objects) {
    while (chunks_.size() * kChunk < objects) add_chunk();
    size_slot_lists();
    for (auto* v : {&order_, &pending_start_, &destroy_queue_, &scratch_}) v->reserve(objects);
    order_sole_.reserve(objects);
    free_.reserve(objects);
    free_roomy_.reserve(objects / 8);
    child_counts_.reserve(256);
    removed_tags_.reserve(objects);
}

void World::reserve_roomy(size_t count, size_t children) {
    for (uint32_t index : free_roomy_) slot(index).children.reserve(children);
    while (free_roomy_.size() < count) {
        if (slots_used_ / kChunk >= chunks_.size()) add_chunk();
        uint32_t index = slots_used_++;
        if (generations_.size() <= index) size_slot_lists();
        slot(index).children.reserve(children);
        free_roomy_.push_back(index);
    }
}

GameObject& World::create(NameId name, size_t children) {
    uint32_t index;
    if (children > kUsualChildren && !free_roomy_.empty()) {
        index = free_roomy_.back();
        free_roomy_.pop_back();
    } else if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else if (slots_used_ / kChunk < chunks_.size() || free_roomy_.empty()) {
        // A fresh slot while the made chunks last: the roomy ones stay for wide objects.
        if (slots_used_ / kChunk >= chunks_.size()) add_chunk();
        index = slots_used_++;
    } else {
        index = free_roomy_.back();
        free_roomy_.pop_back();
    }
    // The next object made most likely takes the next free slot; create() writes every line
    // of it.
    if (!free_.empty()) prefetch_object(free_.back(), sizeof(GameObject) / 64);
    GameObject& o = slot(index);
    uint32_t gen = o.self.generation + 1;
    if (gen == 0) gen = 1;
    // Reset field by field so the children and behaviour vectors keep their capacity.
    o.name = name;
    count_name(name, +1);
    o.tag = 0;
    // Active, not started, a root, no collider, placed at the origin unturned and unscaled.
    *o.place_ = Placement{};
    *o.box_ = ColliderBox{};
    o.rotation_z_ = 0;
    o.rotation_xy_ = {};
    o.scale_z_ = 1;
    o.survive_loads = false;
    o.in_canvas = false;
    o.canvas = false;
    o.self = Handle{index, gen};
    if (generations_.size() <= index) size_slot_lists();
    generations_[index] = gen;
    aged_from_[index] = update_clock_;
    o.parent_ = {};
    o.children.clear();
    o.seq = next_seq_++;
    o.sprite.reset();
    o.audio.reset();
    o.text.reset();
    o.image.reset();
    o.button.reset();
    o.slider.reset();
    o.behaviours.clear();
    order_.push_back(o.self);
    order_sole_.push_back(nullptr);
    pending_start_.push_back(o.self);
    return o;
}

GameObject* World::instantiate(const Prefab& p, const Vec3* position, const Vec3* rotation) {
    scratch_.clear();
    size_t first = scratch_.size();
    // The nodes are made one after another, so they take the next places in the order.
    const size_t first_in_order = order_.size();
    child_counts_.assign(p.nodes.size(), 0);
    for (const PrefabNode& n : p.nodes)
        if (n.parent >= 0) ++child_counts_[size_t(n.parent)];
    for (size_t k = 0; k < p.nodes.size(); ++k) {
        const PrefabNode& n = p.nodes[k];
        GameObject& o = create(n.name, child_counts_[k]);
        o.tag = n.tag;
        o.set_active(n.active);
        o.canvas = n.canvas;
        o.survive_loads = n.survive_loads;
        o.set_local_position(n.position);
        o.set_local_rotation(n.rotation);
        o.set_local_scale(n.scale);
        if (n.sprite) o.sprite = n.sprite;
        if (n.collider) set_collider(o, n.collider);
        if (n.audio) { o.audio = n.audio; o.audio->key = o.self.key(); }
        if (n.text) o.text = n.text;
        if (n.image) o.image = n.image;
        if (n.button) o.button = n.button;
        if (n.slider) o.slider = n.slider;
        scratch_.push_back(o.self);
        if (n.parent >= 0) {
            GameObject& parent = slot(scratch_[first + size_t(n.parent)].index);
            set_parent_handle(o, parent.self);
            add_child(parent, o.self);
            o.in_canvas = parent.in_canvas || parent.canvas;
        }
    }
    struct Remap final : ObjectRefVisitor {
        const std::vector<Handle>* handles;
        size_t first;
        void visit(const char*, ObjectRef& r) override {
            if (r.local >= 0) { r.handle = (*handles)[first + size_t(r.local)]; r.local = -1; }
        }
    } remap;
    remap.handles = &scratch_;
    remap.first = first;
    for (size_t i = 0; i < p.nodes.size(); ++i) {
        const PrefabNode& n = p.nodes[i];
        GameObject& o = slot(scratch_[first + i].index);
        if (o.button && n.button_target >= 0) o.button->target = scratch_[first + size_t(n.button_target)].key();
        for (const auto& proto : n.behaviours) {
            Behaviour* b = proto->type().clone(*proto);
            b->owner_ = o.self;
            b->fields(remap);
            o.behaviours.push_back(b);
        }
        order_sole_[first_in_order + i] = o.behaviours.size() == 1 ? o.behaviours[0] : nullptr;
    }
    if (p.nodes.empty()) return nullptr;
    GameObject& root = slot(scratch_[first].index);
    if (position) root.set_local_position(*position);
    if (rotation) root.set_local_rotation(*rotation);
    for (size_t i = 0; i < p.nodes.size(); ++i) {
        if (p.nodes[i].play_on_start) {
            GameObject& o = slot(scratch_[first + i].index);
            if (o.audio) o.audio->play();
        }
    }
    return &root;
}

void World::add_child(GameObject& parent, Handle child) {
    auto& list = parent.children;
    if (list.size() == list.capacity() && !free_roomy_.empty()) {
        // Trade the full list for the roomier (empty) one of a free slot rather than grow it.
        uint32_t spare = free_roomy_.back();
        auto& roomy = slot(spare).children;
        if (roomy.capacity() > list.size()) {
            free_roomy_.pop_back();
            roomy.assign(list.begin(), list.end());
            list.swap(roomy);
            roomy.clear();
            (roomy.capacity() > kUsualChildren ? free_roomy_ : free_).push_back(spare);
        }
    }
    list.push_back(child);
}

void World::destroy(Handle live) {
    Placement& p = placement_at(live.index);
    if (p.has(Placement::kDestroyed)) return;
    p.set(Placement::kDestroyed, true);
    destroy_queue_.push_back(live);
}

// By the object's own placement: a stand-in outside the world (the contact phase's ghost of
// a removed object) is marked and then passed over, as its handle is absent.
void World::destroy(GameObject& o) {
    if (o.destroyed()) return;
    o.place_->set(Placement::kDestroyed, true);
    destroy_queue_.push_back(o.self);
}

void World::remove_now(GameObject& o) {
    // Children first, from a copy: removing detaches them from this object's list.
    while (!o.children.empty()) {
        GameObject* c = get(o.children.back());
        if (!c) { o.children.pop_back(); continue; }
        remove_now(*c);
    }
    if (GameObject* p = get(o.parent_)) {
        auto& ch = p->children;
        auto it = std::find(ch.begin(), ch.end(), o.self);
        if (it != ch.end()) ch.erase(it);
    }
    if (o.has_collider()) removed_tags_.push_back({o.self.key(), o.name, o.tag});
    if (o.audio && o.audio->loop) o.audio->stop();
    for (Behaviour* b : o.behaviours) b->type().release(b);
    o.behaviours.clear();
    count_name(o.name, -1);
    o.self.generation += 1;  // every handle to it reads absent from now on
    if (o.self.generation == 0) o.self.generation = 1;
    generations_[o.self.index] = o.self.generation;
    o.place_->set(Placement::kDestroyed, true);
    // Its slot keeps the rest of what it held until reused: a walk over slots passes it by.
    o.place_->set(Placement::kStarted, false);
    (o.children.capacity() > kUsualChildren ? free_roomy_ : free_).push_back(o.self.index);
    removed_bits_[o.self.index / 64] |= uint64_t(1) << (o.self.index % 64);
    order_dirty_ = true;
}

void World::drop_removed_from_lists() {
    // A slot is not reused before this runs, so an entry whose slot is marked is the removed
    // object's: the lists are tidied from the small mark table alone, without reading each
    // entry's slot, and the cost is a stream over the lists.
    const auto removed = [this](Handle h) { return (removed_bits_[h.index / 64] >> (h.index % 64)) & 1; };
    // The order and its sole behaviours together; the part before the first removed object
    // stays as it is, untouched.
    const size_t first = size_t(std::find_if(order_.begin(), order_.end(), removed) - order_.begin());
    size_t kept = first;
    for (size_t i = first; i < order_.size(); ++i) {
        if (removed(order_[i])) continue;
        order_[kept] = order_[i];
        order_sole_[kept] = order_sole_[i];
        ++kept;
    }
    order_.resize(kept);
    order_sole_.resize(kept);
    std::erase_if(pending_start_, removed);
    std::fill(removed_bits_.begin(), removed_bits_.end(), 0);
    order_dirty_ = false;
}

size_t World::remove_destroyed() {
    size_t n = 0;
    // remove_now reads the first four lines of an object (its links, behaviours and sound).
    constexpr size_t kAhead = 2, kRemoveLines = 4;
    for (size_t i = 0; i < destroy_queue_.size(); ++i) {
        if (i + kAhead < destroy_queue_.size()) prefetch_object(destroy_queue_[i + kAhead].index, kRemoveLines);
        if (GameObject* o = get(destroy_queue_[i])) { remove_now(*o); ++n; }
    }
    destroy_queue_.clear();
    if (order_dirty_) drop_removed_from_lists();
    return n;
}

void World::remove_all_but_survivors() {
    for (size_t i = 0; i < order_.size(); ++i) {
        GameObject* o = get(order_[i]);
        if (o && o->parent_.null() && !o->survive_loads) remove_now(*o);
    }
    // Survivors destroyed this frame still go at the end of it.
    std::erase_if(destroy_queue_, [this](Handle h) { return get(h) == nullptr; });
    drop_removed_from_lists();
}

static void mark_in_canvas(World& w, GameObject& o, bool in) {
    o.in_canvas = in;
    for (Handle h : o.children)
        if (GameObject* c = w.get(h)) mark_in_canvas(w, *c, in || o.canvas);
}

void World::set_parent(GameObject& child, GameObject* parent, bool keep_world) {
    // An object cannot go under itself or one of its own descendants: the hierarchy would become
    // a loop that every walk up it (activity, transforms) would follow for ever.
    for (const GameObject* up = parent; up; up = get(up->parent_))
        if (up == &child) return;
    Vec3 pos{};
    float rot = 0;
    Vec2 scale{};
    if (keep_world) { pos = position(child); rot = rotation_z(child); scale = lossy_scale(child); }
    if (GameObject* old = get(child.parent_)) {
        auto it = std::find(old->children.begin(), old->children.end(), child.self);
        if (it != old->children.end()) old->children.erase(it);
    }
    set_parent_handle(child, parent ? parent->self : Handle{});
    if (parent) add_child(*parent, child.self);
    mark_in_canvas(*this, child, parent ? (parent->in_canvas || parent->canvas) : false);
    if (keep_world) {
        float prot = parent ? rotation_z(*parent) : 0;
        Vec2 pscale = parent ? lossy_scale(*parent) : Vec2{1, 1};
        child.set_local_rotation_z(rot - prot);
        const Vec3 s = child.local_scale();
        child.set_local_scale({pscale.x != 0 ? scale.x / pscale.x : scale.x, pscale.y != 0 ? scale.y / pscale.y : scale.y, s.z});
        set_position(child, pos);
    }
}

bool World::active_in_hierarchy_slow(const GameObject& o) const {
    const GameObject* cur = &o;
    while (cur) {
        if (!cur->active()) return false;
        cur = get(cur->parent_);
    }
    return true;
}

Affine World::world_matrix_under_parent(const GameObject& o) const {
    const Affine local = local_matrix(o);
    const GameObject* p = get(o.parent_);
    if (!p) return local;
    Affine pm = world_matrix(*p);
    Affine m;
    m.a = pm.a * local.a + pm.c * local.b;
    m.b = pm.b * local.a + pm.d * local.b;
    m.c = pm.a * local.c + pm.c * local.d;
    m.d = pm.b * local.c + pm.d * local.d;
    Vec2 t = pm.apply({local.tx, local.ty});
    m.tx = t.x;
    m.ty = t.y;
    m.z = pm.z + local.z;
    return m;
}

Vec3 World::position_under_parent(const GameObject& o) const {
    const GameObject* parent = get(o.parent_);
    const Vec3 local = o.local_position();
    if (!parent) return local;
    Affine pm = world_matrix(*parent);
    Vec2 p = pm.apply(local.xy());
    return {p.x, p.y, pm.z + local.z};
}

void World::set_position_under_parent(GameObject& o, Vec3 w) {
    GameObject* p = get(o.parent_);
    if (!p) { o.set_local_position(w); return; }
    Affine pm = world_matrix(*p);
    float det = pm.a * pm.d - pm.c * pm.b;
    Vec2 d{w.x - pm.tx, w.y - pm.ty};
    if (std::fabs(det) < 1e-12f) { o.set_local_position({0, 0, w.z - pm.z}); return; }
    o.set_local_position({(pm.d * d.x - pm.c * d.y) / det, (-pm.b * d.x + pm.a * d.y) / det, w.z - pm.z});
}

float World::rotation_z(const GameObject& o) const {
    if (o.parent_.null() || !get(o.parent_)) return o.local_rotation_z();
    Affine m = world_matrix(o);
    return std::atan2(m.b, m.a) * kRadToDeg;
}

Vec2 World::lossy_scale(const GameObject& o) const {
    Vec2 s = o.local_scale_xy();
    for (const GameObject* p = get(o.parent_); p; p = get(p->parent_)) { s.x *= p->local_scale_xy().x; s.y *= p->local_scale_xy().y; }
    return s;
}

void World::set_collider(GameObject& o, const std::optional<Collider>& c) {
    o.set_collider(c);
    o.place_->shape = c ? file_shape(*o.box_) : 0;
}

void World::prepare_collider(const Collider& c) {
    const bool circle = c.shape.kind == ColliderShape::Kind::Circle;
    file_shape({circle ? Vec2{c.shape.radius, 0} : c.shape.size, c.shape.offset});
}

uint16_t World::file_shape(const ColliderBox& box) {
    if (shape_index_.empty()) shape_index_.assign(1024, 0);
    const auto hash = [](const ColliderBox& b) {
        uint32_t w[4];
        std::memcpy(w, &b, sizeof w);
        uint64_t h = 0;
        for (uint32_t x : w) h = (h ^ x) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 32);
    };
    const size_t mask = shape_index_.size() - 1;
    for (size_t at = hash(box) & mask;; at = (at + 1) & mask) {
        const uint16_t entry = shape_index_[at];
        if (entry == 0) break;
        if (shapes_[entry - 1] == box) return uint16_t(entry - 1);
    }
    if (shapes_.size() >= kUnfiledShape - 1) return kUnfiledShape;
    shapes_.push_back(box);
    // Kept at most half full, so a probe ends soon; doubled (and refilled) when it would not be.
    if (shapes_.size() * 2 > shape_index_.size()) {
        shape_index_.assign(shape_index_.size() * 2, 0);
        for (size_t k = 0; k < shapes_.size(); ++k) {
            size_t at = hash(shapes_[k]) & (shape_index_.size() - 1);
            while (shape_index_[at] != 0) at = (at + 1) & (shape_index_.size() - 1);
            shape_index_[at] = uint16_t(k + 1);
        }
        return uint16_t(shapes_.size() - 1);
    }
    size_t at = hash(box) & mask;
    while (shape_index_[at] != 0) at = (at + 1) & mask;
    shape_index_[at] = uint16_t(shapes_.size());
    return uint16_t(shapes_.size() - 1);
}

void World::count_name(NameId n, int delta) {
    if (n >= name_count_.size()) { name_count_.resize(n + 64, 0); name_cache_.resize(n + 64); }
    name_count_[n] += delta;
}

void World::rename(GameObject& o, NameId name) {
    count_name(o.name, -1);
    o.name = name;
    count_name(name, +1);
}

GameObject* World::find(NameId name) const {
    // No live object has the name (the menus looked for every frame, before they exist).
    if (name >= name_count_.size() || name_count_[name] == 0) return nullptr;
    bool unique = name_count_[name] == 1;
    if (unique) {
        GameObject* o = get(name_cache_[name]);
        if (o && o->name == name) return active_in_hierarchy(*o) ? o : nullptr;
    }
    for (Handle h : order_) {
        GameObject* o = get(h);
        if (o && o->name == name) {
            if (unique) name_cache_[name] = o->self;
            if (active_in_hierarchy(*o)) return o;
            if (unique) return nullptr;
        }
    }
    return nullptr;
}

void World::find_all_with_tag(NameId tag, std::vector<GameObject*>& out) const {
    out.clear();
    for (Handle h : order_) {
        GameObject* o = get(h);
        if (o && o->tag == tag && active_in_hierarchy(*o)) out.push_back(o);
    }
}

}  // namespace engine
