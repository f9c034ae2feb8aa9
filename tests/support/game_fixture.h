#pragma once
// Shared helpers for tests that run the real game headless at a fixed step.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/session.h"
#include "engine/api.h"
#include "engine/content/loader.h"
#include "game/state/manage.h"

namespace testing_support {

/// The real content folder, loaded once per test binary (no rasterising, no synthesis).
const engine::ContentDb& real_content();

/// A content folder written from JSON for one test: config plus the files given.
/// Keys are paths relative to the content root ("templates/x/Y.json", "scenes/Boot.json").
/// Layers: default, player, player_shot, enemy, enemy_shot, pickup, drag, with the game's
/// collision pairs, unless "config.json" is given.
class TempContent {
public:
    explicit TempContent(const std::map<std::string, nlohmann::json>& files);
    ~TempContent();
    /// Loads it; fails the calling test (ADD_FAILURE) on content errors.
    const engine::ContentDb& db(const engine::BehaviourRegistry* registry = nullptr);
    std::vector<engine::ContentError> load_errors(const engine::BehaviourRegistry* registry = nullptr);
    const std::string& dir() const { return dir_; }
private:
    std::string dir_;
    std::unique_ptr<engine::ContentDb> db_;
};

/// A running game with recording services and in-memory (or file) settings.
class Game {
public:
    explicit Game(const engine::ContentDb& db = real_content(), uint64_t seed = 1,
                  std::unique_ptr<engine::Settings> settings = nullptr);
    app::Session& session() { return *session_; }
    engine::Engine& engine() { return session_->engine(); }
    engine::World& world() { return engine().world(); }
    game::Manage& manage() { return *session_->manage(); }

    /// Boots into the first scene (no frame run yet).
    void boot() { session_->boot(); }
    /// Goes straight into "Play" at a level with a ship.
    void start_level(int level, int ship) { session_->start_level(level, ship); }
    /// Boots the real game and waits out the boot screen; fails the test unless the menu shows.
    void to_menu();
    /// Starts a level and waits for the ship to take over from the fly-in; null if it never does.
    engine::GameObject* to_level(int level, int ship = 1);
    /// Runs frames at the fixed 1/60 s step.
    void frames(int n, std::vector<engine::InputEvent> first_frame_events = {});
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    /// Taps an active button by name in the next frame and runs that frame.
    void tap(const std::string& name);
    engine::GameObject* find(const std::string& name) { return world().find(engine::intern(name)); }
    size_t count_named(const std::string& name);
    size_t count_tagged(const std::string& tag);
    engine::Vec3 pos(engine::GameObject* o) { return world().position(*o); }

    engine::RecordingAudio audio;
    engine::RecordingAds ads;
    engine::RecordingLinks links;
    std::unique_ptr<engine::Settings> settings;
    /// The player's preferences, in memory and fresh for each game.
    engine::Settings preferences;

private:
    std::unique_ptr<app::Session> session_;
};

}  // namespace testing_support
