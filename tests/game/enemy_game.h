#pragma once
// A small game for enemy, mover and director tests, on top of the mini game: inert shots
// that gunners fire (so spawns can be counted by name), stand-ins that touch enemies with one
// tag each, and helpers that build gunner, box and director templates. The ship fires
// nothing here, so only what a test spawns hits anything.
#include <map>
#include <string>
#include "game/enemies/enemy.h"
#include "game/enemies/enemybox.h"
#include "game/state/managelevel.h"
#include "mini_game.h"

namespace testing_support {

/// A gunner object for a template: muzzles m0 (-0.3, -0.4), m1 (0, -0.5), m2 (0.3, -0.4).
inline nlohmann::json gunner_json(const std::string& name, nlohmann::json enemy, nlohmann::json pos = {0, 0}) {
    using nlohmann::json;
    json e = {{"targets", json::array({"#" + name + "-m0", "#" + name + "-m1", "#" + name + "-m2"})},
              {"Life", 1}, {"Score", 10}, {"Fire", "@fx/Boom"}, {"Shottime", 1}};
    for (auto& [k, v] : enemy.items()) e[k] = v;
    return {{"name", name}, {"tag", "Enemy"}, {"layer", "enemy"}, {"position", pos}, {"sprite", {{"order", 10}}},
            {"collider", {{"box", json::array({0.8, 0.8})}}}, {"behaviours", {{"Enemy", e}}},
            {"children", json::array({{{"name", name + "-m0"}, {"position", json::array({-0.3, -0.4})}},
                                      {{"name", name + "-m1"}, {"position", json::array({0, -0.5})}},
                                      {{"name", name + "-m2"}, {"position", json::array({0.3, -0.4})}}})}};
}

/// A box root named "Box" with the given gunners (each pointed at the root).
inline nlohmann::json box_json(nlohmann::json box, std::vector<nlohmann::json> gunners) {
    using nlohmann::json;
    json b = {{"PositionX", 1}, {"Speed", 2}, {"numberofenemies", int(gunners.size())}, {"Speeddown", 3}};
    for (auto& [k, v] : box.items()) b[k] = v;
    for (auto& g : gunners) g["behaviours"]["Enemy"]["Mymanage"] = "#Box";
    return {{"name", "Box"}, {"behaviours", {{"Enemybox", b}}}, {"children", gunners}};
}

/// Mini-game files without the ship's guns, plus this header's shots and stand-ins.
/// With a director, the fly-in hands over to it as the level's "Managelevel".
inline std::map<std::string, nlohmann::json> enemy_game_files(nlohmann::json director = nullptr) {
    using nlohmann::json;
    auto f = mini_game_files({{"Bullet", json::array()}});
    for (const char* shot : {"B1", "B2", "B3", "Beam"}) f[std::string("templates/eshot/") + shot + ".json"] = {{"name", shot}};
    const std::pair<const char*, const char*> hitters[] = {
        {"Player", "player"}, {"Playerbullet1", "player_shot"}, {"Playerrocket", "player_shot"}, {"Enemybullet1", "player_shot"}};
    for (auto& [tag, layer] : hitters)
        f[std::string("templates/hit/") + tag + ".json"] = {{"name", std::string("Hit") + tag}, {"tag", tag}, {"layer", layer},
                                                            {"collider", {{"box", json::array({0.5, 0.5})}}},
                                                            {"behaviours", {{"Destroygameabjects", {{"Destroythis", 0.02}}}}}};
    f["templates/fx/Sparkle.json"] = {{"name", "Sparkle"}};
    if (!director.is_null()) {
        f["templates/levels/Test.json"] = {{"name", "Managelevel"}, {"behaviours", {{"Managelevel", director}}}};
        for (auto& o : f["scenes/Play.json"]["objects"])
            if (o["name"] == "Startgame") o["behaviours"]["Startgame"]["Managelevel"] = json::array({nullptr, "@levels/Test"});
    } else {
        auto& objects = f["scenes/Play.json"]["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i]["name"] == "Startgame") { objects.erase(i); break; }
    }
    return f;
}

/// The running game for those files: in "Play", past the fly-in when there is one.
struct EnemyGame {
    explicit EnemyGame(std::map<std::string, nlohmann::json> files, uint64_t seed = 1)
        : content(std::move(files)), g(content.db(), seed) {
        g.start_level(1, 1);
        g.frames(1);
        for (int i = 0; i < 120 && g.find("Startgame"); ++i) g.frames(1);
        g.frames(1);
    }
    engine::TemplateRef tmpl(const std::string& name) { return {g.engine().content().template_id(name)}; }
    engine::GameObject* spawn(const std::string& name, engine::Vec3 at) { return engine::spawn(tmpl(name), at); }
    /// Puts a short-lived stand-in tagged `tag` on `target`; it touches it in the next frame.
    engine::GameObject* hit(engine::GameObject* target, const std::string& tag) {
        return spawn("hit/" + tag, g.pos(target));
    }
    game::Managelevel* director() {
        engine::GameObject* o = g.find("Managelevel");
        return o ? o->get<game::Managelevel>() : nullptr;
    }
    TempContent content;
    Game g;
};

}  // namespace testing_support
