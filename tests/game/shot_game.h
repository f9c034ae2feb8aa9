#pragma once
// A bare "Play" scene for projectile tests: the state object, the sound objects and no ship
// or director, so only what a test spawns moves. Shots sit on a layer that touches every
// stand-in, so each behaviour's own tag rules decide what a contact does.
#include <cmath>
#include <map>
#include <string>
#include "mini_game.h"

namespace testing_support {

/// Tags for which a stand-in template "stand/<Tag>" exists; the "Player" one is named
/// "Player" (as the playable ship is), the others "<Tag>Thing".
inline const char* const kStandInTags[] = {"Enemy", "Player", "Star", "Playerbullet1", "Enemybullet1"};

inline std::map<std::string, nlohmann::json> shot_game_files(int sound) {
    using nlohmann::json;
    auto f = mini_game_files({}, {{"Sound", sound}});
    json& objects = f["scenes/Play.json"]["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]["name"] == "Startgame") { objects.erase(i); break; }
    objects.push_back({{"name", "Rocketaudio"}, {"audio", {{"clip", "boost"}}}});
    f["sounds/boost.json"] = json::object();
    f["sounds/launch.json"] = json::object();
    f["config.json"] = {{"first_scene", "Boot"},
                        {"layers", {"default", "player", "player_shot", "enemy", "enemy_shot", "pickup", "drag", "shot", "thing"}},
                        {"collide", json::array({json::array({"shot", "thing"})})}};
    f["templates/fx/Flame.json"] = {{"name", "Flame"}, {"behaviours", {{"Destroygameabjects", {{"Destroythis", 0.1}}}}}};
    f["templates/fx/Blast.json"] = {{"name", "Blast"}, {"behaviours", {{"Destroygameabjects", {{"Destroythis", 5}}}}}};
    for (const char* tag : kStandInTags) {
        std::string name = std::string(tag) == "Player" ? "Player" : std::string(tag) + "Thing";
        f["templates/stand/" + std::string(tag) + ".json"] = {
            {"name", name}, {"tag", tag}, {"layer", "thing"}, {"collider", {{"box", json::array({1, 1})}}}};
    }
    return f;
}

/// Runs the bare scene and spawns things into it.
struct ShotGame {
    ShotGame(std::map<std::string, nlohmann::json> files) : content(std::move(files)), g(content.db()) {
        g.start_level(1, 1);
        g.frames(1);
    }
    engine::TemplateRef tmpl(const std::string& name) { return {g.engine().content().template_id(name)}; }
    engine::GameObject* stand_in(const std::string& tag, engine::Vec3 at) { return engine::spawn(tmpl("stand/" + tag), at); }
    TempContent content;
    Game g;
};

/// A heading as a unit direction, so 270 and -90 compare equal.
inline engine::Vec2 heading_dir(float degrees) {
    return {std::cos(degrees * engine::kDegToRad), std::sin(degrees * engine::kDegToRad)};
}

}  // namespace testing_support
