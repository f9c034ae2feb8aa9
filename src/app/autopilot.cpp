#include "app/autopilot.h"
#include <algorithm>
#include <cmath>
#include "app/session.h"
#include "game/state/manage.h"

namespace app {

using namespace engine;

namespace {

// The field the ship may use: inside the side walls, below the enemies' firing line and
// clear of the bottom edge, where the pointer (1 unit under the ship) still fits on screen.
constexpr float kMinX = -4.5f, kMaxX = 4.5f, kMinY = -8.6f, kMaxY = -1.0f;
constexpr float kHomeY = -6.0f;     // where the ship waits between fights
constexpr float kHorizon = 0.35f;   // seconds of motion looked ahead (a person sees about this far)
constexpr float kShipRadius = 0.45f;
constexpr float kMargin = 0.4f;     // soft zone kept clear around each threat
constexpr float kShotSpeed = 16;    // the ship's bullets, for leading a moving target

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

/// Closest squared distance of q0 + w t for t in [t0, t1], and when.
inline float closest2(Vec2 q0, Vec2 w, float t0, float t1, float& at) {
    float ww = dot(w, w);
    float t = ww > 1e-9f ? -dot(q0, w) / ww : t0;
    t = std::clamp(t, t0, t1);
    at = t;
    Vec2 q = q0 + w * t;
    return dot(q, q);
}

/// Distance from a point to the segment centre ± half.
float to_segment(Vec2 p, Vec2 centre, Vec2 half) {
    Vec2 d = p - centre;
    float hh = dot(half, half);
    float s = hh > 1e-9f ? std::clamp(dot(d, half) / hh, -1.0f, 1.0f) : 0.0f;
    return length(d - half * s);
}

/// How bad a pass at distance d is for a threat of reach r: a hit is far worse than a near miss.
float hurt(float d, float r) {
    if (d < r) return 3 + 2 * (r - d) / r;
    if (d < r + kMargin) {
        float k = (r + kMargin - d) / kMargin;
        return k * k;
    }
    return 0;
}

/// splitmix64: small, fast and the same on every platform.
uint64_t next_random(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

const PilotProfile kProfiles[] = {
    // Today's pilot: exact positions every frame once a thing has been in sight half a second.
    {"expert", 10, 0.5f, 0, 0, 0, 0, 0},
    // A typical player: the eye and hand lag 0.2 s behind the field all the time, the ship
    // lands about a quarter unit off where it was meant to go, the finger is slower, and
    // every 15 s or so it comes off the glass for a moment.
    {"human", 8, 0.3f, 0.2f, 0.25f, 15, 0.25f, 0.7f},
};

}  // namespace

bool find_pilot_profile(std::string_view name, PilotProfile& out) {
    for (const PilotProfile& p : kProfiles) {
        if (name == p.name) { out = p; return true; }
    }
    return false;
}

const char* pilot_profile_names() { return "expert, human"; }

Autopilot::Autopilot(Session& s, const PilotProfile& p, uint64_t seed)
    : profile(p), finger_speed(p.finger_speed), reaction(p.reaction), session_(s), rng_(seed ^ 0x5eed91a7ull),
      enemy_(intern("Enemy")), bullet1_(intern("Enemybullet1")), bullet2_(intern("Enemybullet2")),
      rocket_(intern("Enemyrocket")), laser_(intern("Enemylaser")), gun_(intern("Gun")), star_(intern("Star")),
      rocket_pickup_(intern("Rocket")), life_pickup_(intern("Life")) {
    // Room for a busy screen up front, so a steady run does not grow these.
    for (auto* v : {&seen_, &seen_before_}) v->reserve(1024);
    near_.reserve(1024);
    for (Sight& f : sights_) {
        f.threats.reserve(1024);
        f.pickups.reserve(64);
        f.foes.reserve(256);
    }
    view_ = &sights_[0];
}

float Autopilot::wobble() { return float(double(next_random(rng_) >> 11) * (2.0 / 9007199254740991.0) - 1.0); }

const Autopilot::Sight& Autopilot::seen_late() const {
    double want = sights_[newest_].time - double(profile.delay);
    const Sight* best = &sights_[newest_];
    for (size_t i = 1; i < sights_.size(); ++i) {
        const Sight& f = sights_[(newest_ + sights_.size() - i) % sights_.size()];
        if (f.time < 0) break;
        best = &f;
        if (f.time <= want + 1e-6) break;
    }
    return *best;
}

Vec2 Autopilot::noisy(Vec2 aim) {
    if (profile.aim_noise <= 0) return aim;
    double now = session_.engine().game_time();
    if (now >= aim_redraw_at_) {
        // A uniform spread of this width has the profile's noise as its standard deviation.
        float w = profile.aim_noise * 1.7320508f;
        aim_off_goal_ = {wobble() * w, wobble() * w};
        aim_redraw_at_ = now + 0.3 + 0.3 * (wobble() + 1) * 0.5;
    }
    // The hand drifts to its new error rather than jumping there.
    aim_off_ = aim_off_ + (aim_off_goal_ - aim_off_) * std::min(1.0f, 6 * session_.engine().dt());
    return aim + aim_off_;
}

bool Autopilot::lifting(std::vector<InputEvent>& events) {
    if (profile.lift_every <= 0) return false;
    double now = session_.engine().game_time();
    auto schedule = [&] { lift_at_ = now + profile.lift_every * (1 + 0.5 * wobble()); };
    if (lift_at_ < 0) schedule();
    if (now < lift_at_ && now >= lift_until_) return false;
    if (now >= lift_at_) {
        float u = (wobble() + 1) * 0.5f;
        lift_until_ = now + profile.lift_min + (profile.lift_max - profile.lift_min) * u;
        schedule();
        if (lift_at_ <= lift_until_) lift_at_ = lift_until_ + profile.lift_every * 0.5;
    }
    release(events);
    return true;
}

void Autopilot::release(std::vector<InputEvent>& events) {
    if (!held_) return;
    Vec2 s = session_.engine().camera().world_to_screen(pointer_);
    events.push_back({InputEvent::Kind::PointerUp, s});
    held_ = false;
}

void Autopilot::look() {
    Engine& e = session_.engine();
    World& w = e.world();
    float dt = e.dt();
    double now = e.game_time();
    std::swap(seen_, seen_before_);
    seen_.clear();
    newest_ = (newest_ + 1) % sights_.size();
    Sight& sight = sights_[newest_];
    sight.time = now;
    std::vector<Threat>& threats = sight.threats;
    std::vector<Pickup>& pickups = sight.pickups;
    std::vector<Foe>& foes = sight.foes;
    threats.clear();
    pickups.clear();
    foes.clear();
    size_t before = 0;
    for (Handle h : w.order()) {
        GameObject* o = w.get(h);
        if (!o || o->destroyed() || !o->tag || !o->collider_enabled()) continue;
        NameId tag = o->tag;
        float weight = 0, worth = 0;
        bool foe = false;
        if (tag == bullet1_) weight = 1;
        else if (tag == bullet2_ || tag == rocket_) weight = 2;
        else if (tag == laser_) weight = 3;
        else if (tag == enemy_) { weight = 2.5f; foe = true; }
        else if (tag == gun_) worth = 3;
        else if (tag == star_ || tag == rocket_pickup_) worth = 2;
        else if (tag == life_pickup_) worth = life_ <= 80 ? 4 : 0;
        else continue;
        if (!w.active_in_hierarchy(*o)) continue;

        const ColliderShape shape = o->collider_shape();
        Affine m = w.world_matrix(*o);
        Vec2 centre = m.apply(shape.offset);
        Vec2 ax{m.a, m.b}, ay{m.c, m.d};
        float sx = length(ax), sy = length(ay);

        // Motion from where it was last frame (both lists run in creation order).
        Vec2 vel{};
        double since = now;
        while (before < seen_before_.size() && seen_before_[before].seq < o->seq) ++before;
        if (before < seen_before_.size() && seen_before_[before].seq == o->seq) {
            if (dt > 0) vel = (centre - seen_before_[before].pos) * (1.0f / dt);
            since = seen_before_[before].since;
        }
        seen_.push_back({o->seq, centre, since});
        if (now - since < reaction) continue;  // not noticed yet

        if (worth > 0) {
            pickups.push_back({centre, vel, worth});
            continue;
        }
        if (weight == 0) continue;
        Threat t{centre, vel, {}, 0, weight};
        if (shape.kind == ColliderShape::Kind::Circle) {
            t.radius = shape.radius * std::max(sx, sy);
        } else {
            float hx = shape.size.x * 0.5f * sx, hy = shape.size.y * 0.5f * sy;
            Vec2 ux = sx > 0 ? ax * (1 / sx) : Vec2{1, 0}, uy = sy > 0 ? ay * (1 / sy) : Vec2{0, 1};
            if (hx >= hy) { t.half = ux * (hx - hy); t.radius = hy; }
            else { t.half = uy * (hy - hx); t.radius = hx; }
            // Short capsules are near enough to circles, which have an exact look-ahead.
            if (float l = length(t.half); l < 0.3f) { t.radius += l; t.half = {}; }
        }
        threats.push_back(t);
        if (foe) foes.push_back({centre, vel});
    }
    view_ = &seen_late();
}

Vec2 Autopilot::goal(Vec2 ship) const {
    // A pickup within reach comes first.
    float best = 1e9f;
    Vec2 g{};
    bool have = false;
    for (const Pickup& p : view_->pickups) {
        float reach = length(p.pos - ship) / 8 + 0.15f;
        Vec2 at = p.pos + p.vel * reach;
        if (at.y > kMaxY + 2 || at.y < kMinY) continue;
        float cost = length(at - ship) / p.worth;
        if (cost < best) { best = cost; g = at; have = true; }
    }
    if (have) return {std::clamp(g.x, kMinX, kMaxX), std::clamp(g.y, kMinY, kMaxY)};

    // Else line up under the lowest enemy still well above the ship, leading its motion.
    best = 1e9f;
    for (const Foe& f : view_->foes) {
        if (f.pos.y > 7.5f || f.pos.y < ship.y + 2.5f || std::fabs(f.pos.x) > 5.2f) continue;
        float cost = (f.pos.y - ship.y) + 0.6f * std::fabs(f.pos.x - ship.x);
        if (cost < best) {
            best = cost;
            float flight = (f.pos.y - ship.y) / kShotSpeed;
            g = {f.pos.x + f.vel.x * flight, kHomeY};
            have = true;
        }
    }
    if (have) return {std::clamp(g.x, kMinX, kMaxX), kHomeY};
    return {std::clamp(ship.x, kMinX, kMaxX), kHomeY};
}

float Autopilot::danger(Vec2 ship, Vec2 at) const {
    // The ship gets to `at` in about this time, then waits there.
    Vec2 move = at - ship;
    float reach = length(move) / (finger_speed * 0.85f) + 0.08f;
    Vec2 u = move * (1 / reach);
    float sum = 0;
    for (const Threat& t : near_) {
        float r = t.radius + kShipRadius;
        float d, when;
        if (t.half.x == 0 && t.half.y == 0) {
            // Moving to `at`, then waiting there: two straight pieces of relative motion.
            float t1 = std::min(reach, kHorizon), tw;
            float dd = closest2(t.pos - ship, t.vel - u, 0, t1, when);
            if (reach < kHorizon) {
                float d2 = closest2(t.pos - at, t.vel, reach, kHorizon, tw);
                if (d2 < dd) { dd = d2; when = tw; }
            }
            float far = r + kMargin;
            if (dd >= far * far) continue;
            d = std::sqrt(dd);
        } else {
            // Long shapes (beams) move slowly: a few samples along the way serve.
            d = 1e9f;
            when = 0;
            for (float s : {0.0f, 0.5f, 1.0f}) {
                float tt = s * std::min(reach, kHorizon);
                Vec2 p = ship + u * tt;
                float ds = to_segment(p, t.pos + t.vel * tt, t.half);
                if (ds < d) { d = ds; when = tt; }
            }
            float ds = to_segment(at, t.pos + t.vel * kHorizon, t.half);
            if (ds < d) { d = ds; when = kHorizon; }
        }
        float h = hurt(d, r);
        if (h > 0) sum += t.weight * h * (1.5f - when / kHorizon);
    }
    return sum;
}

Vec2 Autopilot::plan(Vec2 ship) {
    // Only threats that can come near the ship's reach this horizon are weighed.
    constexpr float kReach = 2.6f;
    near_.clear();
    for (const Threat& t : view_->threats) {
        float when;
        float d = std::sqrt(closest2(t.pos - ship, t.vel, 0, kHorizon, when)) - length(t.half);
        if (d < t.radius + kShipRadius + kMargin + kReach) near_.push_back(t);
    }

    Vec2 g = goal(ship);
    float best_danger = 0;
    auto cost = [&](Vec2 c, float& d) {
        d = near_.empty() ? 0 : danger(ship, c);
        float k = 40 * d;
        k += std::fabs(c.x - g.x) + 0.6f * std::fabs(c.y - g.y);
        k += 0.3f * length(c - chosen_);  // steadiness: no dithering between equals
        return k;
    };
    auto inside = [](Vec2 c) { return Vec2{std::clamp(c.x, kMinX, kMaxX), std::clamp(c.y, kMinY, kMaxY)}; };

    Vec2 best = inside(ship);
    float best_cost = cost(best, best_danger);
    auto consider = [&](Vec2 c) {
        c = inside(c);
        float d;
        float k = cost(c, d);
        if (k < best_cost) { best_cost = k; best = c; best_danger = d; }
    };
    // Staying, the goal and a step toward it; only when all of those are unsafe is a ring of
    // short and longer steps all round searched for a way out.
    Vec2 to_goal = g - ship;
    float gl = length(to_goal);
    consider(g);
    if (gl > 1.2f) consider(ship + to_goal * (1.2f / gl));
    if (best_danger > 0) {
        constexpr int kDirs = 12;
        for (int i = 0; i < kDirs; ++i) {
            float a = float(i) * (6.2831853f / kDirs);
            Vec2 d{std::cos(a), std::sin(a)};
            for (float r : {0.6f, 1.2f, 2.2f}) consider(ship + d * r);
        }
    }
    chosen_ = best;
    return best;
}

void Autopilot::steer(std::vector<InputEvent>& events) {
    Engine& e = session_.engine();
    game::Manage* m = session_.manage();
    GameObject* ship = (m && e.active_scene() == "Play") ? m->Myplayer.get() : nullptr;
    if (!ship || ship->destroyed()) {
        release(events);
        seen_.clear();
        for (Sight& f : sights_) f.time = -1;
        lift_at_ = lift_until_ = -1;
        return;
    }
    // A new ship (the level was restarted) means the old drag went with the old scene.
    if (held_ && ship->self.key() != ship_key_) release(events);
    Vec2 s = e.world().position(*ship).xy();
    life_ = m->Life;
    auto on_screen = [](Vec2 p) {
        // Below the status bar, so a touch can never land on the pause button.
        return Vec2{std::clamp(p.x, -4.9f, 4.9f), std::clamp(p.y, -9.8f, 5.0f)};
    };
    if (!held_) {
        // Wait for the drag target to rest where a press can begin a drag, and for a lifted
        // finger to come down again (it keeps watching meanwhile).
        if (!m->Targetposition) return;
        if (e.game_time() < lift_until_) {
            if (e.time_scale() == 1.0f) look();
            return;
        }
        pointer_ = on_screen({s.x, s.y - 1});
        chosen_ = s;
        ship_key_ = ship->self.key();
        events.push_back({InputEvent::Kind::PointerDown, e.camera().world_to_screen(pointer_)});
        held_ = true;
        return;
    }
    if (e.time_scale() != 1.0f) return;  // paused or lost: the finger rests

    look();
    if (lifting(events)) return;
    Vec2 aim = noisy(plan(s));
    Vec2 want = on_screen({aim.x, aim.y - 1});
    Vec2 d = want - pointer_;
    float step = finger_speed * e.dt();
    float dl = length(d);
    pointer_ = dl <= step ? want : pointer_ + d * (step / dl);
    events.push_back({InputEvent::Kind::PointerMove, e.camera().world_to_screen(pointer_)});
}

}  // namespace app
