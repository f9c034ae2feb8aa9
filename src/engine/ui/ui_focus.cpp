// Keys and controllers in the menus: the back and pause actions press the topmost button that
// listens for them, and a focus ring walks the visible buttons for confirm to press.
#include <cmath>
#include "engine/engine.h"

namespace engine {

namespace {

Vec2 canvas_center(const World& w, const GameObject& o) {
    Vec3 p = w.position(o);
    return {p.x, p.y};  // canvas pixels from the centre, y up
}

}  // namespace

bool Engine::focusable(const GameObject& o) const {
    if (!o.button || !o.button->interactable || !o.button->focus || !o.in_canvas || !o.started() || o.destroyed()) return false;
    if (o.button->size.x <= 0 || o.button->size.y <= 0) return false;  // key-only buttons
    return world_.active_in_hierarchy(o);
}

void Engine::move_focus(Vec2 dir) {
    GameObject* cur = world_.get(focus_);
    if (!cur || !focusable(*cur)) return;
    Vec2 from = canvas_center(world_, *cur);
    GameObject* best = nullptr;
    float best_score = 0;
    for (Handle h : world_.order()) {
        GameObject* o = world_.get(h);
        if (!o || o == cur || !focusable(*o)) continue;
        Vec2 d = canvas_center(world_, *o) - from;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Straight ahead wins over nearer buttons off to the side.
        float score = along + 2.5f * across;
        if (!best || score < best_score) { best = o; best_score = score; }
    }
    if (best) set_focus(best->self);
}

void Engine::set_focus(Handle h) {
    focus_ = h;
    if (h.null()) return;
    std::erase(focus_history_, h);
    focus_history_.push_back(h);
    if (focus_history_.size() > 16) focus_history_.erase(focus_history_.begin());
}

void Engine::keep_focus() {
    if (!focus_visible_) return;
    GameObject* cur = world_.get(focus_);
    if (cur && focusable(*cur)) return;
    // The ring's button went away (a panel opened or closed): back to the last one used that
    // is there again, else the first of what is on screen now.
    for (auto it = focus_history_.rbegin(); it != focus_history_.rend(); ++it)
        if (GameObject* o = world_.get(*it); o && focusable(*o)) { focus_ = *it; return; }
    focus_ = {};
    for (Handle h : world_.order())
        if (GameObject* o = world_.get(h); o && focusable(*o)) { set_focus(h); return; }
}

void Engine::ui_phase() {
    const UiActions& a = ui_input_.actions();
    bool steering = steer_claimed_;
    steer_claimed_ = false;
    keep_focus();
    if (!a.any) return;

    for (uint8_t action : {uint8_t(a.back ? Button::OnBack : 0), uint8_t(a.pause ? Button::OnPause : 0)}) {
        if (!action) continue;
        // The topmost listener: the one created last, as it draws on top.
        auto order = world_.order();
        for (size_t i = order.size(); i-- > 0;) {
            GameObject* o = world_.get(order[i]);
            if (!o || !o->button || !(o->button->actions & action) || !o->button->interactable || !o->in_canvas ||
                !o->started() || o->destroyed() || !world_.active_in_hierarchy(*o))
                continue;
            click(*o);
            break;
        }
        return;  // one press per frame: the button may have changed what is on screen
    }

    GameObject* cur = world_.get(focus_);
    bool had_focus = cur && focusable(*cur) && focus_visible_;
    bool wants_ring = a.confirm || a.tab != 0 || (!steering && (a.nudge.x != 0 || a.nudge.y != 0));
    if (!wants_ring) return;
    if (!had_focus) {
        // The first key shows the ring on the first button in the panel's order.
        focus_ = {};
        for (Handle h : world_.order())
            if (GameObject* o = world_.get(h); o && focusable(*o)) { set_focus(h); break; }
        focus_visible_ = !focus_.null();
        return;
    }
    if (a.confirm) {
        click(*cur);
        return;
    }
    if (a.tab != 0) {
        std::vector<Handle> ring;
        for (Handle h : world_.order())
            if (GameObject* o = world_.get(h); o && focusable(*o)) ring.push_back(h);
        for (size_t i = 0; i < ring.size(); ++i)
            if (ring[i] == focus_) {
                set_focus(ring[(i + ring.size() + size_t(a.tab > 0 ? 1 : ring.size() - 1)) % ring.size()]);
                break;
            }
        return;
    }
    move_focus(a.nudge);
}

void Engine::append_focus_ring(DrawList& out) {
    if (!focus_visible_) return;
    GameObject* o = world_.get(focus_);
    if (!o || !focusable(*o)) return;
    Vec2 c = canvas_center(world_, *o);
    Vec2 sc = world_.lossy_scale(*o);
    Vec2 screen{kLogicalWidth * 0.5f + c.x, kLogicalHeight * 0.5f - c.y};
    float hw = std::fabs(o->button->size.x * sc.x) * 0.5f + 5, hh = std::fabs(o->button->size.y * sc.y) * 0.5f + 5;
    const float t = 4;
    const Color ring{1.0f, 0.83f, 0.36f, 1};
    auto bar = [&](Vec2 center, Vec2 size) {
        DrawCmd d;
        d.kind = DrawCmd::Kind::Rect;
        d.center = center;
        d.size = size;
        d.color = ring;
        out.cmds.push_back(d);
    };
    bar({screen.x, screen.y - hh}, {2 * hw + t, t});
    bar({screen.x, screen.y + hh}, {2 * hw + t, t});
    bar({screen.x - hw, screen.y}, {t, 2 * hh});
    bar({screen.x + hw, screen.y}, {t, 2 * hh});
}

void Engine::shake(float strength, float seconds) {
    float now = shake_length_ > 0 ? shake_strength_ * shake_left_ / shake_length_ : 0;
    if (shake_left_ > 0 && now >= strength) return;
    shake_strength_ = strength;
    shake_left_ = shake_length_ = seconds;
}

Vec2 Engine::shake_offset() const {
    if (shake_left_ <= 0 || shake_length_ <= 0) return {};
    float k = shake_strength_ * shake_left_ / shake_length_;
    // A fixed wobble from the frame number, not the game's random stream, so a shake never
    // changes how a level plays out.
    float f = float(frame_);
    return {k * std::sin(f * 2.1f), k * std::cos(f * 2.9f + 1.3f)};
}

}  // namespace engine
