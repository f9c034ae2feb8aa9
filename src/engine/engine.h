#pragma once
#include <span>
#include <string>
#include <vector>
#include "engine/content/content_db.h"
#include "engine/core/random.h"
#include "engine/physics/contact_solver.h"
#include "engine/render/draw_list.h"
#include "engine/routine/scheduler.h"
#include "engine/scene/world.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_input.h"

namespace engine {

/// The services a running engine talks to; all must outlive the engine.
struct EngineServices {
    AudioService* audio = nullptr;
    AdsService* ads = nullptr;
    LinkOpener* links = nullptr;
    Settings* settings = nullptr;
    /// The player's own preferences (volumes, options, best scores), kept apart from the
    /// stored progress above.
    Settings* preferences = nullptr;
};

/// Orthographic main camera: world view centred on `center`, `height` units tall, 9:16.
struct Camera {
    Vec2 center{0, -1};
    float height = 18;
    float top = 0;  ///< screen y of the field's top edge (above it on a tall screen: more background)
    float pixels_per_unit() const { return kLogicalHeight / height; }
    Vec2 world_to_screen(Vec2 w) const {
        float ppu = pixels_per_unit();
        return {kLogicalWidth * 0.5f + (w.x - center.x) * ppu, top + kLogicalHeight * 0.5f - (w.y - center.y) * ppu};
    }
    Vec2 screen_to_world(Vec2 s) const {
        float ppu = pixels_per_unit();
        return {center.x + (s.x - kLogicalWidth * 0.5f) / ppu, center.y - (s.y - top - kLogicalHeight * 0.5f) / ppu};
    }
};

/// The engine: one world, its routines, contacts, time, input and scene flow.
/// One frame of `step` runs: events, start, pointer, update, routines, contacts, scene load,
/// removal of destroyed objects; drawing is built separately by `build_draw_list`.
class Engine {
public:
    Engine(const ContentDb& content, const BehaviourRegistry& registry, EngineServices services, uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine behaviours talk to (the most recently created one that is still alive).
    static Engine& current() { return *current_; }
    static bool has_current() { return current_ != nullptr; }

    World& world() { return world_; }
    Scheduler& routines() { return routines_; }
    ContactSolver& contacts() { return contacts_; }
    Random& random() { return random_; }
    const ContentDb& content() const { return content_; }
    const BehaviourRegistry& registry() const { return registry_; }
    AudioService& audio() { return *services_.audio; }
    AdsService& ads() { return *services_.ads; }
    LinkOpener& links() { return *services_.links; }
    Settings& settings() { return *services_.settings; }
    Settings& preferences() { return *services_.preferences; }
    Camera& camera() { return camera_; }
    /// The screen the frame is laid out for (the platform's, each frame); the default is the
    /// bare 540x960 field.
    void set_screen(const ScreenShape& s);
    const ScreenShape& screen() const { return screen_; }
    /// Where a user-interface object's centre lies on the screen. Each element directly under
    /// the canvas (with everything inside it) keeps to the edge it is near: those in the top
    /// sixth of the canvas to the top of the safe area, those in the bottom sixth to its
    /// bottom, the rest to the centre, so panels stay whole and bars stay at the edges.
    Vec2 canvas_to_screen(const GameObject& o) const;

    // Time.
    float dt() const { return dt_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s; }
    double game_time() const { return game_time_; }
    uint64_t frame_count() const { return frame_; }
    /// Longest real frame step used (slow frames are slowed down rather than skipped).
    float max_step = 1.0f / 20.0f;

    // Scenes.
    /// Loads a scene at once (used for the first scene).
    bool load_scene_now(const std::string& name);
    /// Readies behaviour pools and roomy slots for everything the content holds now. The
    /// engine does it as it is made; content read later (behind a page's boot screen) asks
    /// for it again, so play does not grow them.
    void prepare_for_content();
    /// Requests a scene load; it happens after this frame's contacts.
    void load_scene(const std::string& name) { pending_scene_ = name; }
    const std::string& active_scene() const { return active_scene_; }
    /// Changes each time a scene load replaces the scene (a reload of the same scene too), so
    /// a routine that outlives scenes can tell whether the scene it began in is still there.
    uint64_t scene_serial() const { return scene_serial_; }

    // Frame.
    void step(float real_dt, std::span<const InputEvent> events);
    void build_draw_list(DrawList& out);

    // Pointer and taps.
    Vec2 pointer_position() const { return pointer_; }
    bool pointer_held() const { return pointer_held_; }
    /// Presses the active button named `name` in the next pointer phase (scripts and tests).
    void queue_tap(const std::string& name) { taps_.push_back(name); }
    /// Calls a button's bound operation now; false with a reason when it cannot. A button, or
    /// the object it calls, whose start step has not run yet is not clicked, and once a scene
    /// load is pending no button is: the scene they belong to is on its way out.
    bool click(GameObject& button_object, std::string* why = nullptr);

    bool quit_requested() const { return quit_; }
    void request_quit() { quit_ = true; }
    bool focus_lost() const { return focus_lost_; }

    // Keys, back button and game controllers (engine/ui/ui_focus.cpp).
    /// This frame's UI actions.
    const UiActions& ui_actions() const { return ui_input_.actions(); }
    /// A behaviour that steers with the held directions calls this each frame it does, so the
    /// same keys do not also walk the focus ring.
    void claim_steer() { steer_claimed_ = true; }
    /// The button the focus ring is on, or null; `focus_visible` once keys or a pad were used.
    GameObject* focused() const { return world_.get(focus_); }
    bool focus_visible() const { return focus_visible_; }

    // Feedback.
    /// Shakes the drawn view by up to `strength` world units, fading over `seconds`; a stronger
    /// shake replaces a weaker one. Drawing only: input and the game never see it.
    void shake(float strength, float seconds);
    /// The view's offset this frame, in world units.
    Vec2 shake_offset() const;
    /// Asks for a rumble; the app hands these to the platform.
    void vibrate(float strength, float seconds) { vibrations_.push_back({strength, seconds}); }
    std::vector<std::pair<float, float>>& vibrations() { return vibrations_; }

    /// Messages from taps that found nothing, for the app to print.
    std::vector<std::string>& messages() { return messages_; }

private:
    /// Live objects, routines and colliders made room for at the start.
    static constexpr size_t kWorkingSet = 4096;
    /// Pooled behaviours made ready per prototype in the content.
    static constexpr size_t kPoolPerPrototype = 16;
    /// The lines of an object that starting it reads (links, behaviours, sound).
    static constexpr size_t kStartLines = 4;
    /// Free slots set aside with room for the most children any content node has.
    static constexpr size_t kRoomySlots = kWorkingSet / 16;
    void prepare_behaviour_pools();
    void prepare_child_lists();
    void start_phase();
    void pointer_phase(std::span<const InputEvent> events);
    void update_phase();
    void contact_phase();
    void ui_phase();
    bool focusable(const GameObject& o) const;
    void move_focus(Vec2 dir);
    void set_focus(Handle h);
    void keep_focus();
    void append_focus_ring(DrawList& out);
    GameObject* hit_button(Vec2 screen);
    /// Appends the visible world sprites to `out` in draw order, and lists the canvas roots.
    void collect_world_sprites(DrawList& out);
    GameObject* hit_draggable(Vec2 screen);
    /// The removed collider with this key among the last frame's, or null.
    const World::Removed* find_ghost(uint64_t key);

    const ContentDb& content_;
    const BehaviourRegistry& registry_;
    EngineServices services_;
    World world_;
    Scheduler routines_;
    ContactSolver contacts_;
    Random random_;
    Camera camera_;
    ScreenShape screen_;
    Engine* previous_ = nullptr;
    static inline Engine* current_ = nullptr;

    float dt_ = 0, time_scale_ = 1;
    double game_time_ = 0;
    uint64_t frame_ = 0;
    std::string active_scene_, pending_scene_;
    uint64_t scene_serial_ = 0;

    Vec2 pointer_{};
    bool pointer_held_ = false;
    Handle drag_owner_{}, pressed_button_{};
    std::vector<std::string> taps_;
    bool quit_ = false, focus_lost_ = false;

    std::vector<ContactProxy> proxies_;  ///< room for every step of the contact walk, written over each frame
    std::vector<ContactEvent> events_;
    std::vector<World::Removed> ghost_tags_;
    GameObject ghost_;  ///< stands in for a removed object when its contacts end
    /// The last frame's removed colliders by key (see find_ghost): places in ghost_tags_.
    std::vector<uint32_t> ghost_index_;
    bool ghosts_filed_ = false;  ///< ghost_index_ is filed for this frame's ghost_tags_
    // Sorting the world's sprites for drawing (kept between frames so drawing allocates nothing).
    static constexpr size_t kMaxDrawBuckets = 64;
    struct DrawBucket { int order; uint32_t count, start; };
    struct DrawEntry { uint32_t index, bucket; int order; };
    std::vector<DrawBucket> draw_buckets_;
    std::vector<DrawEntry> draw_entries_;
    std::vector<uint32_t> draw_rank_, draw_sorted_;
    std::vector<DrawCmd> draw_staged_;  ///< this frame's world sprites in creation order
    std::vector<Handle> canvas_roots_;   ///< this frame's, in creation order
    std::vector<Handle> ui_stack_;
    std::vector<std::string> messages_;

    UiInput ui_input_;
    Handle focus_{};
    std::vector<Handle> focus_history_;  ///< buttons the ring was on, oldest first
    bool focus_visible_ = false;
    bool steer_claimed_ = false;  ///< by a behaviour in the last update phase
    float shake_strength_ = 0, shake_left_ = 0, shake_length_ = 0;
    std::vector<std::pair<float, float>> vibrations_;
};

}  // namespace engine
