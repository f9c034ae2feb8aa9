#pragma once
#include <memory>
#include <span>
#include <vector>
#include "engine/scene/behaviour_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/prefetch.h"

namespace engine {

/// 2D affine transform: world = m * local.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1;  ///< columns: x axis (a, b), y axis (c, d)
    float tx = 0, ty = 0;
    float z = 0;                       ///< depth, summed along the hierarchy
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 apply_dir(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
};

/// Owns every scene object. Storage is chunked so object addresses never move.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Creates an empty object at the end of the creation order; `children` is how many
    /// children it is about to have (a slot with room for them is preferred).
    GameObject& create(NameId name = 0, size_t children = 0);
    /// The object, or null if the handle is absent (removed, or null). Decided from a dense
    /// list of generations, so asking about an object does not have to touch it.
    GameObject* get(Handle h) const {
        if (h.index >= slots_used_ || generations_[h.index] != h.generation || h.null()) return nullptr;
        return &slot(h.index);
    }
    bool alive(uint64_t key) const { return get(Handle::from_key(key)) != nullptr; }

    /// Clones a prefab. For a template the root is placed at `position` with `rotation`;
    /// returns the root (templates) or the first root (scenes).
    GameObject* instantiate(const Prefab& p, const Vec3* position = nullptr, const Vec3* rotation = nullptr);

    /// Requests destruction: the object and its children go at the end of the frame.
    void destroy(GameObject& o);
    /// The same by a live handle: only the object's placement is read.
    void destroy(Handle live);
    /// Removes everything destroyed this frame; ends their handles. Returns how many went.
    size_t remove_destroyed();
    /// Removes every root not marked to survive (and their children) at once.
    void remove_all_but_survivors();
    /// Objects with colliders removed by the last removals, for their contact ends.
    struct Removed { uint64_t key; NameId name, tag; };
    std::vector<Removed>& removed_colliders() { return removed_tags_; }

    // Hierarchy and transforms.
    /// Moves `child` under `parent` (null: to the root). Asking to put an object under itself or
    /// one of its descendants changes nothing.
    void set_parent(GameObject& child, GameObject* parent, bool keep_world);
    bool active_in_hierarchy(const GameObject& o) const {
        return o.place_->has(Placement::kChild) ? active_in_hierarchy_slow(o) : o.place_->has(Placement::kActive);
    }
    Affine world_matrix(const GameObject& o) const {
        return o.place_->has(Placement::kChild) ? world_matrix_under_parent(o) : local_matrix(o);
    }
    /// The object's own transform, relative to its parent (a root's world matrix).
    static Affine local_matrix(const GameObject& o) {
        o.heading();
        return local_matrix(*o.place_);
    }
    /// From a placement whose heading is worked out (see fresh_placement).
    static Affine local_matrix(const Placement& p) {
        const float cs = p.heading.x, sn = p.heading.y;
        return {cs * p.scale.x, sn * p.scale.x, -sn * p.scale.y, cs * p.scale.y, p.position.x, p.position.y, p.position.z};
    }
    // A root's world position is its local one: most objects (every bullet) are roots, so
    // that case is decided here without a call.
    Vec3 position(const GameObject& o) const {
        return o.place_->has(Placement::kChild) ? position_under_parent(o) : o.place_->position;
    }
    void set_position(GameObject& o, Vec3 world) {
        if (o.place_->has(Placement::kChild)) set_position_under_parent(o, world);
        else o.place_->position = world;
    }

    // The same by handle, for the walks and the steps run from them: these read the slot's
    // placement and leave the object itself alone. The handle must be live (see get).
    const Placement& placement(Handle h) const { return placement_at(h.index); }
    /// The placement with its heading worked out (which reads the object, when it changed).
    const Placement& fresh_placement(Handle h) const {
        const Placement& p = placement_at(h.index);
        if (p.has(Placement::kHeadingStale)) slot(h.index).heading();
        return p;
    }
    /// The collider's extent (it must have one).
    const ColliderBox& collider_box(Handle h) const { return collider_box(h, placement_at(h.index)); }
    /// The same from the object's placement, or a copy of it, already at hand.
    const ColliderBox& collider_box(Handle h, const Placement& p) const {
        return p.shape != kUnfiledShape ? shapes_[p.shape] : collider_chunks_[h.index / kChunk][h.index % kChunk];
    }
    bool active_in_hierarchy(Handle h) const {
        const Placement& p = placement_at(h.index);
        return p.has(Placement::kChild) ? active_in_hierarchy_slow(slot(h.index)) : p.has(Placement::kActive);
    }
    Affine world_matrix(Handle h) const {
        const Placement& p = placement_at(h.index);
        return p.has(Placement::kChild) ? world_matrix_under_parent(slot(h.index)) : local_matrix(fresh_placement(h));
    }
    Vec3 position(Handle h) const {
        const Placement& p = placement_at(h.index);
        return p.has(Placement::kChild) ? position_under_parent(slot(h.index)) : p.position;
    }
    void set_position(Handle h, Vec3 world) {
        Placement& p = placement_at(h.index);
        if (p.has(Placement::kChild)) set_position_under_parent(slot(h.index), world);
        else p.position = world;
    }
    /// Moves the object by `delta` in world space and gives back where it is now (for a root,
    /// what was stored; under a parent, read back through the parent as position() would).
    Vec3 translate(Handle h, Vec3 delta) {
        Placement& p = placement_at(h.index);
        if (!p.has(Placement::kChild)) return p.position = p.position + delta;
        GameObject& o = slot(h.index);
        set_position_under_parent(o, position_under_parent(o) + delta);
        return position_under_parent(o);
    }
    /// Seconds of game time a live object has been updated for (what a sprite's grow and fade follow).
    float age(Handle h) const { return float(update_clock_ - aged_from_[h.index]); }
    /// The update walk begins: every object it updates grows `seconds` older. Ages are kept
    /// as the clock reading at which each would have been 0, so the walk writes nothing for
    /// the objects it updates, only for those it passes over (see hold_age).
    void begin_update(float seconds) { update_clock_ += seconds; }
    /// A live object the update walk passes over (inactive, not started) keeps its age.
    void hold_age(Handle h, float seconds) { aged_from_[h.index] += seconds; }
    float rotation_z(const GameObject& o) const;  ///< world heading in degrees
    Vec2 lossy_scale(const GameObject& o) const;

    /// Gives an object its collider, or takes it away (null).
    void set_collider(GameObject& o, const std::optional<Collider>& c);
    /// Files a collider's extent ahead of the objects that will have it, so making them
    /// later grows nothing.
    void prepare_collider(const Collider& c);

    /// Renames an object (keeps the name index right; assign names only through this).
    void rename(GameObject& o, NameId name);

    // Finding: active objects only, in creation order.
    GameObject* find(NameId name) const;
    void find_all_with_tag(NameId tag, std::vector<GameObject*>& out) const;

    /// Hints that the placement of the object `ahead` places on in a walk of order() will be
    /// read soon: all that either walk reads of it. A walk in creation order visits slots in no
    /// particular memory order, so in a big scene every placement is a cache miss unless it is
    /// asked for before it is needed.
    /// With `slot_too`, also the slot's generation (what get() reads); a walk that does not
    /// check handles leaves it out.
    void prefetch_placement(size_t ahead, bool slot_too = true) const {
        if (ahead >= order_.size()) return;
        const uint32_t index = order_[ahead].index;
        if (index >= slots_used_) return;
        soon(&placement_at(index));
        if (slot_too) soon(&generations_[index]);
    }
    /// The same for the first line of the behaviour of that object, when it has just one.
    /// Pooled behaviours begin on a line, and a step that keeps to the fields declared first
    /// reads no other.
    void prefetch_sole_behaviour(size_t ahead) const {
        if (ahead < order_sole_.size() && order_sole_[ahead]) soon(order_sole_[ahead]);
    }
    /// The behaviour of the object at `at` in order() when it has exactly one, else null (none,
    /// or several: see GameObject::behaviours). Kept beside the order so the update walk reads
    /// it in the same stream, without touching the object or its slot.
    Behaviour* sole_behaviour_at(size_t at) const { return order_sole_[at]; }
    /// True while order() holds live objects only: nothing was removed since it was last
    /// tidied, so a walk need not check each handle (one that runs behaviours asks again at
    /// each step: a behaviour could load a scene at once).
    bool order_all_live() const { return !order_dirty_; }
    /// Hints that the first `lines` cache lines of the object in slot `index` will be read
    /// soon, and its placement. Objects are made and removed in bursts (a volley, a frame's
    /// worth of spent bullets), each one in a slot nobody has touched for a while: asked for
    /// one object ahead, the next one's misses overlap the work on this one.
    void prefetch_object(uint32_t index, size_t lines) const {
        if (index >= slots_used_) return;
        const char* o = reinterpret_cast<const char*>(&slot(index));
        for (size_t k = 0; k < lines; ++k) soon(o + 64 * k);
        soon(&placement_at(index));
    }

    /// Slots in memory order, for a walk to which creation order does not matter: every slot
    /// below slot_count(), live or free. A free slot's placement never reads as started.
    uint32_t slot_count() const { return slots_used_; }
    const Placement& slot_placement(uint32_t index) const { return placement_at(index); }
    /// The handle of the object in a live slot.
    Handle slot_handle(uint32_t index) const { return {index, generations_[index]}; }

    /// Live objects in creation order (includes ones destroyed this frame, not yet removed).
    std::span<const Handle> order() const { return order_; }
    /// Objects created but not started yet, in creation order.
    std::vector<Handle>& pending_start() { return pending_start_; }
    size_t count() const { return order_.size(); }
    /// Makes room for `objects` live objects up front (slots and every per-frame list).
    void reserve(size_t objects);
    /// Sets aside `count` free slots whose child lists have room for `children`, for the
    /// objects made with many children (menus, pickups, formations) and for lists that fill up.
    void reserve_roomy(size_t count, size_t children);

private:
    static void soon(const void* p) { prefetch_soon(p); }
    static constexpr uint32_t kChunk = 1024;
    GameObject& slot(uint32_t index) const { return object_chunks_[index / kChunk][index % kChunk]; }
    Placement& placement_at(uint32_t index) const { return placement_chunks_[index / kChunk][index % kChunk]; }
    Vec3 position_under_parent(const GameObject& o) const;
    Affine world_matrix_under_parent(const GameObject& o) const;
    void set_position_under_parent(GameObject& o, Vec3 world);
    void remove_now(GameObject& o);
    /// Takes the objects removed since the last call out of the order and the start list.
    void drop_removed_from_lists();
    void add_chunk();
    /// The list kept by slot grown to cover every chunk.
    void size_slot_lists();
    bool active_in_hierarchy_slow(const GameObject& o) const;
    void add_child(GameObject& parent, Handle child);
    static void set_parent_handle(GameObject& o, Handle parent) {
        o.parent_ = parent;
        o.place_->set(Placement::kChild, !parent.null());
    }

    /// Slots come a chunk at a time: the objects, and beside them in dense arrays what the
    /// walks read of them (placements, collider extents).
    struct Chunk;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<GameObject*> object_chunks_;    ///< by chunk: its objects
    std::vector<Placement*> placement_chunks_;  ///< by chunk: its placements
    std::vector<ColliderBox*> collider_chunks_;
    // Every collider extent given so far, each once, and an open-addressed index of them
    // (shape + 1, 0 for free). Past the most a placement can name, extents stay unfiled and
    // are read from the slot.
    static constexpr uint16_t kUnfiledShape = 0xFFFF;
    uint16_t file_shape(const ColliderBox& box);
    std::vector<ColliderBox> shapes_;
    std::vector<uint16_t> shape_index_;
    uint32_t slots_used_ = 0;
    /// By slot: what a live handle to it must have (see get).
    std::vector<uint32_t> generations_;
    /// By slot: the update clock's reading at which the object's age was 0 (see age).
    std::vector<double> aged_from_;
    double update_clock_ = 0;
    /// By slot, one bit each: removed since the lists were last tidied.
    std::vector<uint64_t> removed_bits_;
    std::vector<uint32_t> free_;
    /// Free slots whose child lists grew past the usual few: kept for the next objects with
    /// many children (formations), so those do not grow a small list again.
    std::vector<uint32_t> free_roomy_;
    static constexpr size_t kUsualChildren = 4;
    std::vector<Handle> order_;
    std::vector<Behaviour*> order_sole_;  ///< beside order_: see sole_behaviour_at
    std::vector<Handle> pending_start_;
    std::vector<Handle> destroy_queue_;
    std::vector<Handle> scratch_;
    std::vector<uint32_t> child_counts_;  ///< per node of the prefab being instantiated
    std::vector<Removed> removed_tags_;
    // Name index: how many live objects carry each name, and the last one found. A name held
    // by exactly one object is found without a scan; the per-frame finds are of such names.
    void count_name(NameId n, int delta);
    std::vector<int> name_count_;
    mutable std::vector<Handle> name_cache_;
    uint64_t next_seq_ = 1;
    bool order_dirty_ = false;
};

}  // namespace engine
