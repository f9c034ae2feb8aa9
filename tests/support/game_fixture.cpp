/*
 * Builds the content and the running game that scenario tests share. Content comes either from the
 * real folder, loaded once, or from a scratch folder written out of JSON; a Game then wires it to
 * recording services and a session. Time moves only when a test steps frames, so the waits here
 * are frame counts, not clock time.
 */
#include "game_fixture.h"
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace engine;

namespace testing_support {

const ContentDb& real_content() {
    // The load runs on the first call only, so content errors fail whichever test asks first and
    // are not reported again.
    static ContentDb db = [] {
        std::vector<ContentError> errors;
        ContentDb d = load_content(app::default_content_dir(), app::registry(), LoadOptions{}, errors);
        for (auto& e : errors) ADD_FAILURE() << e.what();
        return d;
    }();
    return db;
}

TempContent::TempContent(const std::map<std::string, nlohmann::json>& files) {
    static int counter = 0;
    // Process id plus counter keeps folders apart, both within one binary and between test
    // binaries running at once.
    dir_ = (fs::temp_directory_path() / ("novaline-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::map<std::string, nlohmann::json> all = files;
    if (!all.count("config.json")) {
        all["config.json"] = {{"first_scene", "Boot"},
                              {"layers", {"default", "player", "player_shot", "enemy", "enemy_shot", "pickup", "drag"}},
                              {"collide", nlohmann::json::array({nlohmann::json::array({"player", "enemy"}), nlohmann::json::array({"player", "enemy_shot"}),
                                                            nlohmann::json::array({"player", "pickup"}), nlohmann::json::array({"player_shot", "enemy"})})}};
    }
    if (!all.count("scenes/Boot.json")) all["scenes/Boot.json"] = {{"objects", nlohmann::json::array()}};
    for (auto& [rel, j] : all) {
        fs::path p = fs::path(dir_) / rel;
        fs::create_directories(p.parent_path());
        // A JSON string is written raw, so a test can supply malformed text: the value "{" becomes
        // a file holding just that brace.
        std::ofstream(p) << (j.is_string() ? j.get<std::string>() : j.dump(2));
    }
}

TempContent::~TempContent() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::vector<ContentError> TempContent::load_errors(const BehaviourRegistry* registry) {
    std::vector<ContentError> errors;
    load_content(dir_, registry ? *registry : app::registry(), LoadOptions{}, errors);
    return errors;
}

const ContentDb& TempContent::db(const BehaviourRegistry* registry) {
    // Only the first call loads; a different registry passed later has no effect.
    if (!db_) {
        std::vector<ContentError> errors;
        db_ = std::make_unique<ContentDb>(load_content(dir_, registry ? *registry : app::registry(), LoadOptions{}, errors));
        for (auto& e : errors) ADD_FAILURE() << e.what();
    }
    return *db_;
}

Game::Game(const ContentDb& db, uint64_t seed, std::unique_ptr<Settings> s)
    : settings(s ? std::move(s) : std::make_unique<Settings>()) {
    for (ClipId id = 1; id < db.clips.size(); ++id) audio.load_clip(id, db.clips[id]);
    // The services point at this object's members. session_ is declared last, so it is destroyed
    // before them.
    EngineServices services{&audio, &ads, &links, settings.get(), &preferences};
    session_ = std::make_unique<app::Session>(db, services, seed);
}

void Game::frames(int n, std::vector<InputEvent> first) {
    for (int i = 0; i < n; ++i) {
        if (i == 0 && !first.empty()) session_->step(1.0f / 60.0f, first);
        else session_->step(1.0f / 60.0f);
    }
}

void Game::to_menu() {
    boot();
    // 216 frames, just past the 3.5 s boot screen.
    seconds(3.6);
    ASSERT_EQ(engine().active_scene(), "Menu");
}

GameObject* Game::to_level(int level, int ship) {
    start_level(level, ship);
    // Gives up after 600 frames, ten seconds of game time.
    for (int i = 0; i < 600 && !find("Player"); ++i) frames(1);
    frames(1);
    return find("Player");
}

void Game::tap(const std::string& name) {
    engine().queue_tap(name);
    frames(1);
    // Messages left from earlier frames fail the test here too; clearing them keeps the next tap
    // from reporting them again.
    for (auto& m : engine().messages()) ADD_FAILURE() << m;
    engine().messages().clear();
}

size_t Game::count_named(const std::string& name) {
    size_t n = 0;
    NameId id = intern(name);
    for (Handle h : world().order()) if (GameObject* o = world().get(h); o && o->name == id && !o->destroyed()) ++n;
    return n;
}

size_t Game::count_tagged(const std::string& tag) {
    size_t n = 0;
    NameId id = intern(tag);
    for (Handle h : world().order()) if (GameObject* o = world().get(h); o && o->tag == id && !o->destroyed()) ++n;
    return n;
}

}  // namespace testing_support
