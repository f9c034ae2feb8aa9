#include "game/player/move.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Move::start() {
    Manage.set(find("Manage"));
    Manage->Targetposition.set(&object());
    Boxcolider = object().component<Collider>();
    set_position(object(), kRest);
}

void Move::on_drag() {
    Manage->Move = true;
    Vec2 p = pointer_position();
    set_position(object(), screen_to_world({p.x, p.y, -6}));
    if (Boxcolider) Boxcolider->enabled = false;
}

void Move::on_release() {
    Manage->Move = false;
    set_position(object(), kRest);
    if (Boxcolider) Boxcolider->enabled = true;
}

}  // namespace game
