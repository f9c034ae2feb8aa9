/*
 * Opens a level in two steps: start resets the shared state and dresses the fly-in object as the
 * chosen ship, then update moves it up until it can be replaced. Both steps read the ship number
 * from the Manage object, and update reads the level number there too, so they must be set
 * beforehand.
 */
#include "game/state/startgame.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

namespace {
// Numbers index the array directly, so ship 1 reads the second entry; a number outside gives null.
template <class T> const T* slot(const std::vector<T>& v, int i) {
    return i >= 0 && size_t(i) < v.size() ? &v[size_t(i)] : nullptr;
}
}  // namespace

void Startgame::start() {
    ads().load_interstitial();
    ads().hide_banner();
    Manage.set(find("Manage"));
    game::Manage* m = Manage.get();
    m->End = false;
    if (m->Sound == 0) {
        if (GameObject* music = find("Levelaudio"); music && music->audio) music->audio->play();
    }
    Spr = object().component<SpriteRenderer>();
    m->Gun = 1;
    if (Spr) {
        if (auto* s = slot(Sprite, m->Player)) Spr->sprite = s->id;
    }
    if (auto* f = slot(Fireparticle, m->Player); f && f->get()) set_active(*f->get(), true);
}

void Startgame::update() {
    GameObject& self = object();
    translate(self, {0, Speed * dt(), 0});
    Vec3 p = position(self);
    if (p.y < -5) return;
    game::Manage* m = Manage.get();
    // A level or ship number without a template spawns nothing rather than a broken level.
    if (auto* t = slot(Managelevel, m->Level); t && *t) {
        if (GameObject* d = spawn(*t, {p.x, 11.5f, p.z})) {
            Engine::current().world().rename(*d, intern("Managelevel"));
            Output.set(d);
        }
    }
    if (auto* t = slot(Players, m->Player); t && *t) {
        if (GameObject* ship = spawn(*t, p)) {
            Engine::current().world().rename(*ship, intern("Player"));
            Output.set(ship);
        }
    }
    // Removing itself here keeps the two spawns from running again next frame.
    destroy(self);
}

}  // namespace game
