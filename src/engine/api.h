#pragma once
// What behaviours use to reach the engine: finding, spawning, destroying, time, randomness,
// transforms, scenes, pointer and services. All act on Engine::current().
#include <string_view>
#include <vector>
#include "engine/engine.h"

namespace engine {

GameObject* find(std::string_view name);
/// The same by a name interned once (what a start run for every bullet uses).
GameObject* find(NameId name);
void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out);
/// Clones a template at a world position with the given rotation (none by default).
/// An empty template spawns nothing and returns null.
GameObject* spawn(TemplateRef t, Vec3 position, Vec3 rotation = {});
void destroy(GameObject& o);
void set_active(GameObject& o, bool active);
bool active_in_hierarchy(const GameObject& o);
void set_parent(GameObject& child, GameObject* parent, bool keep_world = true);

/// This frame's game time step (inline: steps run for thousands of objects a frame ask for it).
inline float dt() { return Engine::current().dt(); }
float time_scale();
void set_time_scale(float s);

int random_int(int a, int b);      ///< both ends included
float random_float(float a, float b);  ///< both ends possible

Vec3 position(const GameObject& o);
void set_position(GameObject& o, Vec3 world);
void translate(GameObject& o, Vec3 delta);
// The same by the live handle of an object, without reading the object itself: what a step
// run for thousands of objects a frame (a bullet's) uses on its own object. Inline, as that
// step is a few instructions besides.
inline Vec3 position(Handle live) { return Engine::current().world().position(live); }
/// Gives back the object's world position after the move.
inline Vec3 translate(Handle live, Vec3 delta) { return Engine::current().world().translate(live, delta); }
inline void destroy(Handle live) { Engine::current().world().destroy(live); }
/// World Euler angles (x and y as stored, z the world heading).
Vec3 rotation(const GameObject& o);
void set_rotation(GameObject& o, Vec3 euler);

void load_scene(const std::string& name);
const std::string& active_scene();
/// Changes with every scene load (see Engine::scene_serial).
uint64_t scene_serial();

Vec2 pointer_position();
/// Logical screen point (pixels, origin top-left) with depth z to a world point.
Vec3 screen_to_world(Vec3 screen);

AdsService& ads();
LinkOpener& links();
Settings& settings();
/// The player's preferences (options and best scores), apart from the stored progress.
Settings& preferences();
void quit();

/// This frame's key, back-button and controller actions.
const UiActions& ui_actions();
/// Held steering directions (x right, y up, length at most 1), claimed for this frame so the
/// same keys do not also move the menus' focus ring.
Vec2 take_steer();
/// Screen shake (drawing only) and controller or phone rumble.
void shake(float strength, float seconds);
void vibrate(float strength, float seconds);
const nlohmann::json& config();

}  // namespace engine
