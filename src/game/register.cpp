#include "game/register.h"
#include "game/bosses/giant1.h"
#include "game/bosses/giant2.h"
#include "game/bosses/giant3.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy2.h"
#include "game/enemies/enemybox.h"
#include "game/enemies/moveenemy1.h"
#include "game/enemies/moveenemy2.h"
#include "game/enemies/moveenemy3.h"
#include "game/enemies/movedown.h"
#include "game/enemies/moveleftandright.h"
#include "game/enemies/rotation.h"
#include "game/common/backdrop.h"
#include "game/common/bossmusic.h"
#include "game/common/levelscenery.h"
#include "game/hud/hud.h"
#include "game/menus/buttons.h"
#include "game/menus/levelmark.h"
#include "game/menus/levelsbutton.h"
#include "game/menus/menu.h"
#include "game/menus/openpanel.h"
#include "game/menus/popup.h"
#include "game/menus/resultextras.h"
#include "game/menus/shipinfo.h"
#include "game/menus/settingspanel.h"
#include "game/player/move.h"
#include "game/player/player.h"
#include "game/projectiles/guidedbullet.h"
#include "game/projectiles/movebullets.h"
#include "game/projectiles/rocket.h"
#include "game/projectiles/starbullet.h"
#include "game/state/audiopitch.h"
#include "game/state/barlife.h"
#include "game/state/destroygameabjects.h"
#include "game/state/manage.h"
#include "game/state/managelevel.h"
#include "game/state/startgame.h"

namespace game {

namespace {

// Registration walks a table: each type costs one entry and one tiny function that makes its
// type object, while naming, storing and the start-spawn check are shared by all. The browser
// compiles each function as it is first called, at start, so one shared loop is cheaper there
// than a copy of all of it for every type.
using AddType = engine::BehaviourType& (*)(engine::BehaviourRegistry&, const std::string&);

template <class T>
engine::BehaviourType& add(engine::BehaviourRegistry& r, const std::string& name) {
    return r.add<T>(name);
}

struct Entry {
    const char* name;
    AddType add;
    // The template fields the type spawns in its start step; unused slots stay null.
    const char* start_spawns[2];
};

constexpr Entry kTypes[] = {
    {"Manage", &add<Manage>, {}},
    {"Backdrop", &add<Backdrop>, {}},
    {"Levelscenery", &add<Levelscenery>, {}},
    {"Bossmusic", &add<Bossmusic>, {}},
    {"Startgame", &add<Startgame>, {}},
    {"Barlife", &add<Barlife>, {}},
    {"Audiopitch", &add<Audiopitch>, {}},
    {"Destroygameabjects", &add<Destroygameabjects>, {}},
    {"Player", &add<Player>, {}},
    {"Move", &add<Move>, {}},
    {"Movebullets", &add<Movebullets>, {"Fire"}},
    {"Rocket", &add<Rocket>, {"firstfire"}},
    {"Guidedbullet", &add<Guidedbullet>, {"firstfire"}},
    {"Starbullet", &add<Starbullet>, {}},
    {"Buttons", &add<Buttons>, {}},
    {"Menu", &add<Menu>, {}},
    {"Levelsbutton", &add<Levelsbutton>, {}},
    {"LinkClick5", &add<LinkClick5>, {}},
    {"Popup", &add<Popup>, {}},
    {"Openpanel", &add<Openpanel>, {}},
    {"Hud", &add<Hud>, {}},
    {"Resultextras", &add<Resultextras>, {}},
    {"Shipinfo", &add<Shipinfo>, {}},
    {"Levelmark", &add<Levelmark>, {}},
    {"Settingspanel", &add<Settingspanel>, {}},
    {"Managelevel", &add<Managelevel>, {"Enemybox", "Bonus"}},
    {"Enemybox", &add<Enemybox>, {}},
    {"Enemy", &add<Enemy>, {}},
    {"MoveEnemy1", &add<MoveEnemy1>, {}},
    {"Enemy2", &add<Enemy2>, {}},
    {"MoveEnemy2", &add<MoveEnemy2>, {}},
    {"Moveenemy3", &add<Moveenemy3>, {}},
    {"Moveleftandright", &add<Moveleftandright>, {}},
    {"Movedown", &add<Movedown>, {}},
    {"Rotation", &add<Rotation>, {}},
    {"Giant1", &add<Giant1>, {}},
    {"Giant2", &add<Giant2>, {}},
    {"Giant3", &add<Giant3>, {}},
};

}  // namespace

void register_behaviours(engine::BehaviourRegistry& r) {
    for (const Entry& e : kTypes) {
        engine::BehaviourType& t = e.add(r, e.name);
        const char* const* s = e.start_spawns;
        if (s[1]) t.spawns_at_start({s[0], s[1]});
        else if (s[0]) t.spawns_at_start({s[0]});
    }
}

}  // namespace game
