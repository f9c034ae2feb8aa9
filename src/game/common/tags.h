#pragma once
#include "engine/core/name.h"

namespace game {

/// Tags and names compared on the per-frame path, interned once.
struct Tags {
    engine::NameId Player = engine::intern("Player");
    engine::NameId Enemy = engine::intern("Enemy");
    engine::NameId Playerbullet1 = engine::intern("Playerbullet1");
    engine::NameId Playerrocket = engine::intern("Playerrocket");
    engine::NameId Enemybullet1 = engine::intern("Enemybullet1");
    engine::NameId Enemybullet2 = engine::intern("Enemybullet2");
    engine::NameId Enemyrocket = engine::intern("Enemyrocket");
    engine::NameId Enemylaser = engine::intern("Enemylaser");
    engine::NameId Star = engine::intern("Star");
    engine::NameId Life = engine::intern("Life");
    engine::NameId Gun = engine::intern("Gun");
    engine::NameId Rocket = engine::intern("Rocket");
    // Objects that whatever is spawned in bulk (bullets, effects, enemies) looks up as it starts.
    engine::NameId Manage = engine::intern("Manage");
    engine::NameId Collisionaudio = engine::intern("Collisionaudio");
};

inline const Tags& tags() {
    static const Tags t;
    return t;
}

}  // namespace game
