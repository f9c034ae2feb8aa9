/*
 * Builds the content as a map from path to JSON, which a test can still change before it makes a
 * Game from it. Files refer to each other by name: "@shots/Main" means templates/shots/Main.json
 * and "#M0" an object in the same template or scene, so a rename has to be made in both places.
 * Once the game is made, fly_in starts level 1 and hands back the ship, and touch then places a
 * tagged object where the test wants contact.
 */
#pragma once
// A small game for focused tests: the boot scene's state object, a "Play" scene with the
// fly-in, drag target, status bar and sound objects, one ship and its bullets — no level
// director, so nothing else moves unless a test spawns it.
#include <map>
#include <string>
#include "../support/game_fixture.h"

namespace testing_support {

// Both parameters are laid over the defaults one top-level key at a time: {"Speed", 5} changes
// just the speed, while a given Targets array replaces all three entries.
inline std::map<std::string, nlohmann::json> mini_game_files(nlohmann::json ship_fields = nlohmann::json::object(),
                                                             nlohmann::json manage_fields = nlohmann::json::object()) {
    using nlohmann::json;
    json manage = {{"Level", 1}, {"Player", 1}, {"Lock", 1}, {"Items", json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})},
                   {"Winmenu", "@menus/Win"}, {"Losemenu", "@menus/Lose"}, {"Pausemenu", "@menus/Pause"}};
    for (auto& [k, v] : manage_fields.items()) manage[k] = v;
    // Targets names the children M0 to M2 of the ship template further down, so a test that
    // overrides it must use names that exist there.
    json player = {{"Bullet", json::array({"@shots/Main", "@shots/Left", "@shots/Right"})},
                   {"Speed", 10}, {"Damage1", 5}, {"Damage2", 10}, {"Shottime", 0.25},
                   {"Targets", json::array({"#M0", "#M1", "#M2"})}, {"Fire", "@fx/Boom"}};
    for (auto& [k, v] : ship_fields.items()) player[k] = v;
    // player_side picks the layer and the bullet flag together, so the two cannot disagree. Left
    // at 100 and Right at 80 lie ten degrees either side of Main's 90, and the enemy shots at 270
    // go the opposite way.
    auto shot = [](const char* name, float rot, const char* tag, bool player_side) {
        return json{{"name", name}, {"tag", tag}, {"layer", player_side ? "player_shot" : "enemy_shot"},
                    {"collider", {{"box", json::array({0.4, 0.2})}}}, {"audio", {{"clip", "shot"}}},
                    {"behaviours", {{"Movebullets", {{player_side ? "Playerbullet" : "Enemybullet", true}, {"Speed", 10}, {"Rotate", rot}, {"Fire", "@fx/Flash"}}}}}};
    };
    // A name is enough here: tests need to find the menu, not to use it.
    auto menu = [](const char* name) { return json{{"name", name}}; };
    // Clip names match the files under sounds and music, such as "shot" and sounds/shot.json.
    // Players in the Startgame object is indexed by ship number, so entry 0 is null and ships 1 to
    // 5 share one template.
    std::map<std::string, json> files = {
        {"sounds/shot.json", json::object()}, {"sounds/hit.json", json::object()}, {"sounds/boom.json", json::object()},
        {"music/tune.json", json::object()},
        {"templates/menus/Win.json", menu("Winmenu")}, {"templates/menus/Lose.json", menu("Losemenu")},
        {"templates/menus/Pause.json", menu("Pausemenu")},
        {"templates/fx/Flash.json", {{"name", "Flash"}, {"behaviours", {{"Destroygameabjects", {{"Destroythis", 0.1}}}}}}},
        {"templates/fx/Boom.json", {{"name", "Boom"}, {"audio", {{"clip", "boom"}}},
                                    {"behaviours", {{"Destroygameabjects", {{"Destroythis", 0.5}, {"Sound", true}}}}}}},
        {"templates/shots/Main.json", shot("Main", 90, "Playerbullet1", true)},
        {"templates/shots/Left.json", shot("Left", 100, "Playerbullet1", true)},
        {"templates/shots/Right.json", shot("Right", 80, "Playerbullet1", true)},
        {"templates/shots/Enemy1.json", shot("Enemy1", 270, "Enemybullet1", false)},
        {"templates/shots/Enemy2.json", shot("Enemy2", 270, "Enemybullet2", false)},
        {"templates/ship/Ship.json", {{"name", "Player"}, {"tag", "Player"}, {"layer", "player"}, {"sprite", {{"order", 20}}},
                                      {"collider", {{"box", json::array({0.7, 0.8})}}}, {"behaviours", {{"Player", player}}},
                                      {"children", json::array({{{"name", "M0"}, {"position", json::array({-0.3, 0.2})}},
                                                                {{"name", "M1"}, {"position", json::array({0, 0.5})}},
                                                                {{"name", "M2"}, {"position", json::array({0.3, 0.2})}}})}}},
        {"scenes/Boot.json", {{"objects", json::array({{{"name", "Manage"}, {"behaviours", {{"Manage", manage}}}}})}}},
        {"scenes/Menu.json", {{"objects", json::array()}}},
        {"scenes/Play.json", {{"objects", json::array({
            {{"name", "Levelaudio"}, {"audio", {{"clip", "tune"}, {"loop", true}}}, {"behaviours", {{"Audiopitch", json::object()}}}},
            {{"name", "Collisionaudio"}, {"audio", {{"clip", "hit"}}}},
            {{"name", "Startgame"}, {"position", json::array({0, -7, -5})}, {"sprite", {{"order", 20}}},
             {"behaviours", {{"Startgame", {{"Speed", 4}, {"Players", json::array({nullptr, "@ship/Ship", "@ship/Ship", "@ship/Ship", "@ship/Ship", "@ship/Ship"})}}}}}},
            {{"name", "Dragtarget"}, {"layer", "drag"}, {"collider", {{"box", json::array({10.2, 20})}}}, {"behaviours", {{"Move", json::object()}}}},
            {{"name", "Canvas"}, {"canvas", true}, {"children", json::array({
                {{"name", "Barlife"}, {"slider", json::object()}, {"behaviours", {{"Barlife", {{"Scorelevel", "#Score"}}}}}},
                {{"name", "Score"}, {"text", json::object()}}})}}})}}},
    };
    // Inert objects that carry one tag each, for touching the ship in tests.
    const std::pair<const char*, const char*> probes[] = {
        {"Enemy", "enemy"}, {"Enemybullet1", "enemy_shot"}, {"Enemybullet2", "enemy_shot"}, {"Enemyrocket", "enemy_shot"},
        {"Enemylaser", "enemy_shot"}, {"Star", "pickup"}, {"Life", "pickup"}, {"Gun", "pickup"}, {"Rocket", "pickup"}};
    // The tag Star gives templates/probe/Star.json with an object named ProbeStar. The prefix
    // keeps a lookup by name from mixing up a probe with a real object such as the bullet Enemy1.
    for (auto& [tag, layer] : probes)
        files[std::string("templates/probe/") + tag + ".json"] = {{"name", std::string("Probe") + tag}, {"tag", tag}, {"layer", layer},
                                                                 {"collider", {{"box", json::array({0.5, 0.5})}}}};
    return files;
}

/// Spawns the inert object tagged `tag` at `pos`.
inline engine::GameObject* touch(Game& g, const std::string& tag, engine::Vec3 pos) {
    // The tag must be one of those in the probes list, since other names have no template under
    // probe/.
    return engine::spawn(engine::TemplateRef{g.engine().content().template_id("probe/" + tag)}, pos);
}

/// Boots the mini game into "Play" and runs until the ship has taken over from the fly-in.
inline engine::GameObject* fly_in(Game& g, int ship = 1) {
    g.start_level(1, ship);
    // Gives up after 600 frames, ten seconds at 60 frames a second, so a ship that never arrives
    // cannot hang the test. The result is then null, which callers should check.
    for (int i = 0; i < 600 && !g.find("Player"); ++i) g.frames(1);
    g.frames(1);  // the ship's start step
    // Looked up again after the extra frame, so the pointer is current when the test receives it.
    return g.find("Player");
}

}  // namespace testing_support
