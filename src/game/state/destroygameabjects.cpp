#include "game/state/destroygameabjects.h"
#include "game/common/tags.h"
#include "game/state/manage.h"

namespace game {

using namespace engine;

void Destroygameabjects::start() {
    Manage.set(find(tags().Manage));
    if (Sound && Manage && Manage->Sound == 0) {
        Audio = object().component<AudioSource>();
        if (Audio) Audio->play();
    }
    begin(Dest());
}

Routine Destroygameabjects::Dest() {
    co_await wait(Destroythis);
    destroy(handle());  // the routine ends with its object, so the handle is live
}

}  // namespace game
