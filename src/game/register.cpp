#include "game/register.h"
#include "game/menus/buttons.h"
#include "game/menus/levelsbutton.h"
#include "game/menus/menu.h"
#include "game/player/move.h"
#include "game/player/player.h"
#include "game/projectiles/movebullets.h"
#include "game/state/audiopitch.h"
#include "game/state/barlife.h"
#include "game/state/destroygameabjects.h"
#include "game/state/manage.h"
#include "game/state/startgame.h"

namespace game {

void register_behaviours(engine::BehaviourRegistry& r) {
    r.add<Manage>("Manage");
    r.add<Startgame>("Startgame");
    r.add<Barlife>("Barlife");
    r.add<Audiopitch>("Audiopitch");
    r.add<Destroygameabjects>("Destroygameabjects");
    r.add<Player>("Player");
    r.add<Move>("Move");
    r.add<Movebullets>("Movebullets");
    r.add<Buttons>("Buttons");
    r.add<Menu>("Menu");
    r.add<Levelsbutton>("Levelsbutton");
    r.add<LinkClick5>("LinkClick5");
}

}  // namespace game
