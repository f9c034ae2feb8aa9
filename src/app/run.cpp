#include "app/run.h"
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include "app/autopilot.h"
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

}  // namespace

namespace {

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

}  // namespace

int run(const Options& o) {
    std::vector<ScriptStep> script;
    std::string error;
    if (!o.script.empty() && !load_script(o.script, script, error)) {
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

    std::string settings_path = o.settings.empty() ? Settings::default_path() : o.settings;
    Settings settings = settings_path.empty() ? Settings() : Settings(settings_path, stored_value_ok);
    DesktopAds ads;
    DesktopLinks links;
    NullAudio silent;  // headless: nothing listens, so nothing is recorded either
    EngineServices services{o.headless ? static_cast<AudioService*>(&silent) : &platform->audio(), &ads, &links, &settings};
    Session session(db, services, o.seed);
    Engine& engine = session.engine();

    bool ok = (o.level > 0 || o.ship > 0) ? session.start_level(o.level, o.ship) : session.boot();
    if (!ok) return 1;
    std::unique_ptr<Autopilot> pilot;
    if (o.autopilot) pilot = std::make_unique<Autopilot>(session);

    const float fixed = 1.0f / 60.0f;
    size_t next_step = 0;
    std::vector<InputEvent> events;
    DrawList draw;
    FocusPause focus;
    int settle_frames = 0;
    double last = platform->now_seconds();
    while (true) {
        events.clear();
        platform->poll(events);
        float dt;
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
            case ScriptStep::Kind::Tap: engine.queue_tap(s.name); break;
            case ScriptStep::Kind::Press: events.push_back({InputEvent::Kind::PointerDown, s.pos}); break;
            case ScriptStep::Kind::Move: events.push_back({InputEvent::Kind::PointerMove, s.pos}); break;
            case ScriptStep::Kind::Release:
                events.push_back({InputEvent::Kind::PointerUp, s.has_pos ? s.pos : pointer_now(engine, events)});
                break;
            case ScriptStep::Kind::FocusLost: events.push_back({InputEvent::Kind::FocusLost}); break;
            case ScriptStep::Kind::FocusGained: events.push_back({InputEvent::Kind::FocusGained}); break;
            }
        }
        if (pilot) pilot->steer(events);
        focus.on_events(engine, events);
        session.step(dt, events);
        for (auto& m : engine.messages()) log(LogLevel::Warning, m);
        engine.messages().clear();
        if (!o.headless) {
            engine.build_draw_list(draw);
            platform->present(draw);
        }
        if (engine.quit_requested()) break;
        if (o.seconds >= 0 && session.run_seconds() >= o.seconds - 1e-9) break;
        // Headless tools stop once the level is decided and its menu is up, if no input is left.
        // (A couple of frames more, so the menu has started and shows in a screenshot.)
        if (o.headless && o.seconds >= 0 && next_step >= script.size() && session.result_menu_shown() && ++settle_frames > 2) break;
    }
    settings.flush();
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
