#include "game/enemies/enemy2.h"
#include "game/common/tags.h"
#include "game/enemies/enemy_hits.h"

namespace game {

using namespace engine;

void Enemy2::start() {
    Showscore.set(find("Barlife"));
    Spr = object().component<SpriteRenderer>();
    Manage.set(find(tags().Manage));
}

void Enemy2::update() {
    GameObject& self = object();
    if (position(self).y <= kEnemyFallOut) destroy(self);
    fire_on_beat(*this, Shottime);
}

void Enemy2::on_trigger_begin(GameObject& other) {
    if (hit_unguarded(*this, other)) begin(changecolor());
}

Routine Enemy2::changecolor() { return end_hit_flash(*this); }

}  // namespace game
