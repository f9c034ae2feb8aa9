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

void register_behaviours(engine::BehaviourRegistry& r) {
    r.add<Manage>("Manage");
    r.add<Backdrop>("Backdrop");
    r.add<Levelscenery>("Levelscenery");
    r.add<Bossmusic>("Bossmusic");
    r.add<Startgame>("Startgame");
    r.add<Barlife>("Barlife");
    r.add<Audiopitch>("Audiopitch");
    r.add<Destroygameabjects>("Destroygameabjects");
    r.add<Player>("Player");
    r.add<Move>("Move");
    r.add<Movebullets>("Movebullets").spawns_at_start({"Fire"});
    r.add<Rocket>("Rocket").spawns_at_start({"firstfire"});
    r.add<Guidedbullet>("Guidedbullet").spawns_at_start({"firstfire"});
    r.add<Starbullet>("Starbullet");
    r.add<Buttons>("Buttons");
    r.add<Menu>("Menu");
    r.add<Levelsbutton>("Levelsbutton");
    r.add<LinkClick5>("LinkClick5");
    r.add<Popup>("Popup");
    r.add<Openpanel>("Openpanel");
    r.add<Hud>("Hud");
    r.add<Resultextras>("Resultextras");
    r.add<Shipinfo>("Shipinfo");
    r.add<Levelmark>("Levelmark");
    r.add<Settingspanel>("Settingspanel");
    r.add<Managelevel>("Managelevel").spawns_at_start({"Enemybox", "Bonus"});
    r.add<Enemybox>("Enemybox");
    r.add<Enemy>("Enemy");
    r.add<MoveEnemy1>("MoveEnemy1");
    r.add<Enemy2>("Enemy2");
    r.add<MoveEnemy2>("MoveEnemy2");
    r.add<Moveenemy3>("Moveenemy3");
    r.add<Moveleftandright>("Moveleftandright");
    r.add<Movedown>("Movedown");
    r.add<Rotation>("Rotation");
    r.add<Giant1>("Giant1");
    r.add<Giant2>("Giant2");
    r.add<Giant3>("Giant3");
}

}  // namespace game
