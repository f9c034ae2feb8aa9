#include "app/run.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>
#include "app/autopilot.h"
#include "app/preferences.h"
#include "app/replay.h"
#include "app/script.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace app {

using namespace engine;

std::string content_dir_default() { return default_content_dir(); }

int check_content(const std::string& dir) {
    std::vector<ContentError> errors;
    LoadOptions lo;
    lo.synthesize_audio = true;  // sound parameters are checked by rendering them
    ContentDb db = load_content(dir, registry(), lo, errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.what());
    if (!errors.empty()) {
        std::fprintf(stderr, "novaline: %zu content problem%s in %s\n", errors.size(), errors.size() == 1 ? "" : "s", dir.c_str());
        return 1;
    }
    std::printf("content ok: %zu templates, %zu scenes, %zu pieces of art, %zu sounds and music\n", db.templates.size(),
                db.scenes.size(), db.art.size() - 1, db.clips.size() - 1);
    return 0;
}

namespace {

/// Pauses on focus loss the way the pause button does; without one, freezes time.
class FocusPause {
public:
    void on_events(Engine& e, std::span<const InputEvent> events) {
        for (const InputEvent& ev : events) {
            if (ev.kind == InputEvent::Kind::FocusLost && e.active_scene() == "Play") {
                GameObject* b = e.world().find(intern("Pause-button"));
                if (b && b->button) e.queue_tap("Pause-button");
                else if (e.time_scale() == 1.0f) { e.set_time_scale(0); frozen_ = true; }
            } else if (ev.kind == InputEvent::Kind::FocusGained && frozen_) {
                if (e.time_scale() == 0.0f) e.set_time_scale(1);
                frozen_ = false;
            }
        }
    }
private:
    bool frozen_ = false;
};

/// Where a release without coordinates lets go: the last pointer position this frame has
/// seen so far, else where the pointer was left.
Vec2 pointer_now(const Engine& e, const std::vector<InputEvent>& events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->kind == InputEvent::Kind::PointerDown || it->kind == InputEvent::Kind::PointerMove ||
            it->kind == InputEvent::Kind::PointerUp)
            return it->pos;
    }
    return e.pointer_position();
}

/// Plays a replay's entries frame by frame.
class ReplayFeed {
public:
    explicit ReplayFeed(const Replay& r) : r_(r) {}
    /// This frame's step, taps and events.
    void frame(uint64_t f, float& dt, std::vector<std::string>& taps, std::vector<InputEvent>& events) {
        for (; next_ < r_.entries.size() && r_.entries[next_].frame == f; ++next_) {
            const ReplayEntry& e = r_.entries[next_];
            switch (e.kind) {
            case ReplayEntry::Kind::Step: dt_ = e.dt; break;
            case ReplayEntry::Kind::Tap: taps.push_back(e.name); break;
            case ReplayEntry::Kind::Event: events.push_back(e.event); break;
            }
        }
        dt = dt_;
    }
    /// Whether the recorded run stopped after frame `f`.
    bool over_after(uint64_t f) const { return r_.ended ? f + 1 >= r_.frames : next_ >= r_.entries.size(); }

private:
    const Replay& r_;
    size_t next_ = 0;
    float dt_ = 1.0f / 60.0f;
};

}  // namespace

int run(const Options& o) {
    std::vector<ScriptStep> script;
    std::string error;
    if (!o.script.empty() && !load_script(o.script, script, error)) {
        std::fprintf(stderr, "novaline: %s\n", error.c_str());
        return 2;
    }
    const bool replaying = !o.replay.empty();
    Replay replay;
    if (replaying && !load_replay(o.replay, replay, error)) {
        std::fprintf(stderr, "novaline: %s\n", error.c_str());
        return 2;
    }

    // The platform first: it decides how dense the art must be.
    std::unique_ptr<Platform> platform;
    if (o.headless) {
        platform = std::make_unique<HeadlessPlatform>(o.screenshot.empty() ? nullptr : SdlTextRasterizer::create(), 1);
    } else {
        SdlOptions so;
        auto sdl = SdlPlatform::create(so, error);
        if (!sdl) {
            std::fprintf(stderr, "novaline: cannot open a window: %s (try --headless)\n", error.c_str());
            return 1;
        }
        platform = std::move(sdl);
    }

    std::string dir = o.content_dir.empty() ? default_content_dir() : o.content_dir;
    LoadOptions lo;
    if (!o.headless) {
        lo.world_pixels_per_unit = 2 * kLogicalHeight / 18.0f;  // twice the logical density: sharp on HiDPI
        lo.ui_scale = 2;
        lo.synthesize_audio = true;
    } else if (!o.screenshot.empty()) {
        lo.world_pixels_per_unit = kLogicalHeight / 18.0f;
        lo.ui_scale = 1;
    }
    std::vector<ContentError> errors;
    ContentDb db = load_content(dir, registry(), lo, errors);
    if (!errors.empty()) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.what());
        std::fprintf(stderr, "novaline: the content in %s has %zu problem%s; run --check-content for the list\n", dir.c_str(),
                     errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    platform->load_art(db.art);
    for (ClipId id = 1; id < db.clips.size(); ++id) platform->audio().load_clip(id, db.clips[id]);

    ReplayStart start;
    start.content = content_fingerprint(dir);
    if (replaying && !replay.start.content.empty() && replay.start.content != start.content)
        log(LogLevel::Warning, o.replay + " was recorded with other content; it may play differently");

    // A replay brings the stored values it began with and never touches the real ones.
    std::string settings_path = replaying ? "" : o.settings.empty() ? Settings::default_path() : o.settings;
    Settings settings = settings_path.empty() ? Settings() : Settings(settings_path, stored_value_ok);
    std::string preferences_file = preferences_path(settings_path);
    Settings preferences = preferences_file.empty() ? Settings() : Settings(preferences_file, preference_ok);
    if (replaying) {
        for (auto& [key, value] : replay.start.stored) settings.set(key, value);
        for (auto& [key, value] : replay.start.preferences) preferences.set(key, value);
        start = replay.start;
    } else {
        start.seed = o.seed;
        start.direct = o.level > 0 || o.ship > 0;
        start.level = o.level;
        start.ship = o.ship;
        for (const std::string& key : stored_keys())
            if (settings.has(key)) start.stored.emplace_back(key, settings.get(key, 0));
        for (const std::string& key : play_preference_keys())
            if (preferences.has(key)) start.preferences.emplace_back(key, preferences.get(key, 0));
    }
    DesktopAds ads;
    DesktopLinks links;
    NullAudio silent;  // headless: nothing listens, so nothing is recorded either
    EngineServices services{o.headless ? static_cast<AudioService*>(&silent) : &platform->audio(), &ads, &links, &settings,
                            &preferences};
    Session session(db, services, start.seed);
    Engine& engine = session.engine();

    // Every live run leaves its replay beside the settings; --record writes one more copy.
    ReplayWriter last_run, record;
    if (!o.record.empty() && !record.open(o.record, error)) {
        std::fprintf(stderr, "novaline: %s\n", error.c_str());
        return 2;
    }
    if (!replaying) open_last_run_replay(settings_path, last_run);
    for (ReplayWriter* w : {&last_run, &record}) w->begin(start);

    bool ok = start.direct ? session.start_level(start.level, start.ship) : session.boot();
    if (!ok) return 1;
    std::unique_ptr<Autopilot> pilot;
    if (o.autopilot) {
        PilotProfile profile;
        find_pilot_profile(o.pilot, profile);  // checked with the command line
        pilot = std::make_unique<Autopilot>(session, profile, start.seed);
    }
    std::unique_ptr<ReplayFeed> feed;
    if (replaying) feed = std::make_unique<ReplayFeed>(replay);

    const float fixed = 1.0f / 60.0f;
    size_t next_step = 0;
    std::vector<InputEvent> events;
    std::vector<std::string> taps;
    DrawList draw;
    FocusPause focus;
    PreferenceSync preference_sync;
    int settle_frames = 0;
    uint64_t frame = 0;
    double last = platform->now_seconds();
    const double began = last;
    while (true) {
        events.clear();
        taps.clear();
        platform->poll(events);
        float dt;
        if (feed) {
            // The window may only close a replay; its own input is not part of the game.
            bool closed = std::any_of(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == InputEvent::Kind::Quit; });
            if (closed) break;
            events.clear();
            feed->frame(frame, dt, taps, events);
            if (!o.headless) {
                // Shown at the pace it was played.
                double ahead = session.run_seconds() - (platform->now_seconds() - began);
                if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
            }
        } else {
            if (o.headless) dt = fixed;
            else {
                double now = platform->now_seconds();
                dt = float(now - last);
                last = now;
            }
            // Scripted input due by the end of this frame.
            double t = session.run_seconds() + dt;
            for (; next_step < script.size() && script[next_step].at <= t + 1e-9; ++next_step) {
                const ScriptStep& s = script[next_step];
                switch (s.kind) {
                case ScriptStep::Kind::Tap: taps.push_back(s.name); break;
                case ScriptStep::Kind::Press: events.push_back({InputEvent::Kind::PointerDown, s.pos}); break;
                case ScriptStep::Kind::Move: events.push_back({InputEvent::Kind::PointerMove, s.pos}); break;
                case ScriptStep::Kind::Release:
                    events.push_back({InputEvent::Kind::PointerUp, s.has_pos ? s.pos : pointer_now(engine, events)});
                    break;
                case ScriptStep::Kind::FocusLost: events.push_back({InputEvent::Kind::FocusLost}); break;
                case ScriptStep::Kind::FocusGained: events.push_back({InputEvent::Kind::FocusGained}); break;
                case ScriptStep::Kind::Input: events.insert(events.end(), s.input.begin(), s.input.end()); break;
                }
            }
            if (pilot) pilot->steer(events);
        }
        for (ReplayWriter* w : {&last_run, &record}) w->frame(frame, dt, taps, events);
        for (const std::string& name : taps) engine.queue_tap(name);
        focus.on_events(engine, events);
        session.step(dt, events);
        preference_sync.apply(engine, *platform, *services.audio);
        for (auto& m : engine.messages()) log(LogLevel::Warning, m);
        engine.messages().clear();
        if (!o.headless) {
            engine.build_draw_list(draw);
            platform->present(draw);
        }
        const uint64_t done = frame++;
        if (engine.quit_requested()) break;
        if (feed) {
            if (feed->over_after(done)) break;
            continue;
        }
        if (o.seconds >= 0 && session.run_seconds() >= o.seconds - 1e-9) break;
        // Headless tools stop once the level is decided and its menu is up, if no input is left.
        // (A couple of frames more, so the menu has started and shows in a screenshot.)
        if (o.headless && o.seconds >= 0 && next_step >= script.size() && session.result_menu_shown() && ++settle_frames > 2) break;
    }
    for (ReplayWriter* w : {&last_run, &record}) w->end(frame);
    settings.flush();
    preferences.flush();
    int code = 0;
    if (!o.screenshot.empty()) {
        engine.build_draw_list(draw);
        platform->present(draw);
        if (!platform->screenshot(o.screenshot)) code = 1;
    }
    if (o.report) std::printf("%s\n", session.report().c_str());
    return code;
}

}  // namespace app
