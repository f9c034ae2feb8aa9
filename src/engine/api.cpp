#include "engine/api.h"
#include <string>
#include "engine/core/log.h"

namespace engine {

namespace {
World& W() { return Engine::current().world(); }
}

GameObject* ObjectRef::get() const { return handle.null() ? nullptr : W().get(handle); }
void ObjectRef::set(const GameObject* o) { handle = o ? o->self : Handle{}; local = -1; }

GameObject& Behaviour::object() const { return *W().get(owner_); }
void Behaviour::begin(Routine r) { Engine::current().routines().begin(std::move(r), owner_.key()); }

void AudioSource::play() { if (clip) Engine::current().audio().play(key, clip, volume, loop); }
void AudioSource::stop() { Engine::current().audio().stop(key); }
void AudioSource::set_pitch(float p) {
    if (p == pitch) return;
    pitch = p;
    Engine::current().audio().set_pitch(key, p);
}

GameObject* find(std::string_view name) { return W().find(intern(name)); }
GameObject* find(NameId name) { return W().find(name); }
void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) { W().find_all_with_tag(intern(tag), out); }

GameObject* spawn(TemplateRef t, Vec3 position, Vec3 rotation) {
    const Prefab* p = Engine::current().content().get(t.id);
    if (!p) return nullptr;
    // Content that spawns itself without end (an effect whose effect is itself, say) must not
    // take the game down: past a generous ceiling, spawning stops with one message.
    constexpr size_t kMaxObjects = 200000;
    if (W().count() + p->nodes.size() > kMaxObjects) {
        static bool said = false;
        if (!said) log(LogLevel::Error, "too many objects (" + std::to_string(W().count()) + "): not spawning " + p->name + " (a template that spawns itself?)");
        said = true;
        return nullptr;
    }
    return W().instantiate(*p, &position, &rotation);
}

void destroy(GameObject& o) { W().destroy(o); }
void set_active(GameObject& o, bool active) { o.set_active(active); }
bool active_in_hierarchy(const GameObject& o) { return W().active_in_hierarchy(o); }
void set_parent(GameObject& c, GameObject* p, bool keep_world) { W().set_parent(c, p, keep_world); }

float time_scale() { return Engine::current().time_scale(); }
void set_time_scale(float s) { Engine::current().set_time_scale(s); }
int random_int(int a, int b) { return Engine::current().random().range(a, b); }
float random_float(float a, float b) { return Engine::current().random().range(a, b); }

Vec3 position(const GameObject& o) { return W().position(o); }
void set_position(GameObject& o, Vec3 w) { W().set_position(o, w); }
void translate(GameObject& o, Vec3 d) { W().set_position(o, W().position(o) + d); }
Vec3 rotation(const GameObject& o) {
    const Vec3 local = o.local_rotation();
    return {local.x, local.y, W().rotation_z(o)};
}
void set_rotation(GameObject& o, Vec3 e) {
    float parent_z = 0;
    if (GameObject* p = W().get(o.parent())) parent_z = W().rotation_z(*p);
    o.set_local_rotation({e.x, e.y, e.z - parent_z});
}

void load_scene(const std::string& name) { Engine::current().load_scene(name); }
const std::string& active_scene() { return Engine::current().active_scene(); }
uint64_t scene_serial() { return Engine::current().scene_serial(); }

Vec2 pointer_position() { return Engine::current().pointer_position(); }
Vec3 screen_to_world(Vec3 s) {
    Vec2 w = Engine::current().camera().screen_to_world({s.x, s.y});
    return {w.x, w.y, s.z};
}

AdsService& ads() { return Engine::current().ads(); }
LinkOpener& links() { return Engine::current().links(); }
Settings& settings() { return Engine::current().settings(); }
void quit() { Engine::current().request_quit(); }
Settings& preferences() { return Engine::current().preferences(); }
const UiActions& ui_actions() { return Engine::current().ui_actions(); }
Vec2 take_steer() {
    Engine& e = Engine::current();
    e.claim_steer();
    return e.ui_actions().steer;
}
void shake(float strength, float seconds) { Engine::current().shake(strength, seconds); }
void vibrate(float strength, float seconds) { Engine::current().vibrate(strength, seconds); }
const nlohmann::json& config() { return Engine::current().content().config; }

}  // namespace engine
