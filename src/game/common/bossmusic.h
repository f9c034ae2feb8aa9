#pragma once
#include "engine/api.h"
#include "engine/scene/behaviour.h"
#include "game/state/manage.h"

namespace game {

/// The boss theme, carried in a boss's box: while `Boss` lives it plays the object's own
/// looping audio in place of the level music ("Levelaudio"); once the boss is gone it hands
/// the level music back and removes itself. It leaves the box in its start step, because the
/// box goes in the same frame as the boss and the hand-back comes a frame later.
class Bossmusic : public engine::Behaviour {
public:
    engine::ObjectRef Boss;

    void fields(engine::Fields& f) override { f("Boss", Boss); }
    void start() override {
        engine::set_parent(object(), nullptr);
        if (engine::AudioSource* level = level_music()) level->stop();
        if (sound_on() && object().audio) object().audio->play();
    }
    void update() override {
        if (Boss.get()) return;
        if (object().audio) object().audio->stop();
        if (engine::AudioSource* level = level_music(); level && sound_on()) level->play();
        engine::destroy(object());
    }

private:
    static engine::AudioSource* level_music() {
        engine::GameObject* o = engine::find("Levelaudio");
        return o && o->audio ? &*o->audio : nullptr;
    }
    static bool sound_on() {
        engine::GameObject* m = engine::find("Manage");
        game::Manage* manage = m ? m->get<game::Manage>() : nullptr;
        return manage && manage->Sound == 0;
    }
};

}  // namespace game
