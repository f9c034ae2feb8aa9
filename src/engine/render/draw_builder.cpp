// Turns the world into the frame's draw list: world sprites sorted by order, then each
// canvas tree depth-first (parents under their children).
#include <algorithm>
#include <cmath>
#include "engine/engine.h"

namespace engine {

namespace {
Color faded(Color c, const SpriteRenderer& s, float age) {
    if (s.fade > 0) c.a = std::min(c.a, 1.0f) * std::max(0.0f, 1.0f - s.fade * age);
    return c;
}

/// Heading in degrees as drawn: within (-180, 180]. Headings are mostly set in that range or
/// one turn past it, where a single exact step does what the remainder would.
float drawn_angle(float angle) {
    if (angle > 180 && angle <= 540) angle -= 360;  // exact: angle and 360 are within a factor of 2
    else if (angle < -180 && angle >= -540) angle += 360;
    else if (angle != 0 && (angle > 180 || angle <= -180)) angle = std::remainder(angle, 360.0f);
    if (angle <= -180) angle += 360;
    return angle;
}
}  // namespace

void Engine::collect_world_sprites(DrawList& out) {
    // Each sprite is read once, in creation order, into a command of its own; the commands
    // then go out in draw order, (sort order, creation). Objects are listed in creation order
    // already, so a stable bucketing by sort order is the whole sort; scenes use a handful of
    // sort orders, and often list them in order already.
    const float ppu = camera_.pixels_per_unit();
    const Vec2 shake = shake_offset() * ppu;
    const Vec2 nudge{shake.x, -shake.y};
    auto order = world_.order();
    draw_buckets_.clear();
    draw_entries_.clear();
    draw_staged_.clear();
    canvas_roots_.clear();
    size_t bucket = 0;
    bool few = true, in_order = true;
    for (uint32_t i = 0; i < order.size(); ++i) {
        const Handle h = order[i];
        GameObject* o = world_.get(h);
        if (!o) continue;
        if (o->canvas && o->parent().null()) canvas_roots_.push_back(h);  // drawn after the world
        if (!o->sprite || !o->sprite->visible || !o->sprite->sprite || o->in_canvas) continue;
        if (!world_.active_in_hierarchy(*o)) continue;
        const SpriteRenderer& s = *o->sprite;
        const int so = s.order;
        if (few && (draw_buckets_.empty() || draw_buckets_[bucket].order != so)) {
            // Still in order only if this order is above all before it, which the current
            // bucket's is while they came in order.
            in_order = in_order && (draw_buckets_.empty() || draw_buckets_[bucket].order < so);
            bucket = 0;
            while (bucket < draw_buckets_.size() && draw_buckets_[bucket].order != so) ++bucket;
            if (bucket == draw_buckets_.size()) draw_buckets_.push_back({so, 0, 0});
            few = draw_buckets_.size() <= kMaxDrawBuckets;
        }
        if (few) ++draw_buckets_[bucket].count;
        draw_entries_.push_back({uint32_t(draw_staged_.size()), uint32_t(bucket), so});

        const Art& art = content_.art.get(s.sprite);
        const float age = world_.age(h);
        const float grow = 1 + s.grow * age;
        DrawCmd& c = draw_staged_.emplace_back();
        c.kind = DrawCmd::Kind::Sprite;
        c.art = s.sprite;
        c.color = faded(s.color, s, age);
        if (o->parent().null()) {
            // A root's transform is its own: no matrix, no square roots, no arc tangent.
            const Vec2 scale = o->local_scale_xy();
            const float lx = scale.x, ly = scale.y;
            const bool mirrored = lx * ly < 0;
            c.center = camera_.world_to_screen(o->local_position().xy()) + nudge;
            c.size = {art.size.x * std::fabs(lx) * ppu * grow * (mirrored ? -1.f : 1.f), art.size.y * std::fabs(ly) * ppu * grow};
            c.angle = drawn_angle(o->local_rotation_z() + ((mirrored ? ly < 0 : lx < 0) ? 180.0f : 0.0f));
        } else {
            Affine m = world_.world_matrix(*o);
            float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
            bool mirrored = (m.a * m.d - m.b * m.c) < 0;
            c.center = camera_.world_to_screen({m.tx, m.ty}) + nudge;
            c.size = {art.size.x * sx * ppu * grow * (mirrored ? -1.f : 1.f), art.size.y * sy * ppu * grow};
            c.angle = mirrored ? std::atan2(-m.b, -m.a) * kRadToDeg : std::atan2(m.b, m.a) * kRadToDeg;
        }
    }
    if (few && in_order) {
        out.cmds.insert(out.cmds.end(), draw_staged_.begin(), draw_staged_.end());
        return;
    }
    draw_sorted_.resize(draw_entries_.size());
    if (!few) {
        // Many sort orders: a plain stable sort.
        std::stable_sort(draw_entries_.begin(), draw_entries_.end(), [](const DrawEntry& a, const DrawEntry& b) { return a.order < b.order; });
        for (size_t k = 0; k < draw_entries_.size(); ++k) draw_sorted_[k] = draw_entries_[k].index;
    } else {
        draw_rank_.resize(draw_buckets_.size());
        for (uint32_t b = 0; b < draw_rank_.size(); ++b) draw_rank_[b] = b;
        std::sort(draw_rank_.begin(), draw_rank_.end(), [this](uint32_t a, uint32_t b) { return draw_buckets_[a].order < draw_buckets_[b].order; });
        uint32_t at = 0;
        for (uint32_t b : draw_rank_) {
            draw_buckets_[b].start = at;
            at += draw_buckets_[b].count;
        }
        for (const DrawEntry& e : draw_entries_) draw_sorted_[draw_buckets_[e.bucket].start++] = e.index;
    }
    for (uint32_t k : draw_sorted_) out.cmds.push_back(draw_staged_[k]);
}

void Engine::build_draw_list(DrawList& out) {
    out.reset();
    collect_world_sprites(out);
    // Canvas trees, in creation order.
    for (Handle h : canvas_roots_) {
        GameObject* root = world_.get(h);
        if (!root->active()) continue;
        ui_stack_.clear();
        ui_stack_.push_back(root->self);
        while (!ui_stack_.empty()) {
            GameObject* o = world_.get(ui_stack_.back());
            ui_stack_.pop_back();
            if (!o || !o->active()) continue;
            Vec2 sc = world_.lossy_scale(*o);
            Vec2 center = canvas_to_screen(*o);
            float dim = (o->button && o->button->pressed) ? 0.75f : 1.0f;
            if (o->image && o->image->sprite) {
                const Art& art = content_.art.get(o->image->sprite);
                Vec2 size = (o->image->size.x > 0) ? o->image->size : art.size;
                DrawCmd c;
                c.art = o->image->sprite;
                c.center = center;
                c.size = {size.x * sc.x, size.y * sc.y};
                c.color = {o->image->color.r * dim, o->image->color.g * dim, o->image->color.b * dim, o->image->color.a};
                out.cmds.push_back(c);
            }
            if (o->sprite && o->sprite->visible && o->sprite->sprite) {
                const Art& art = content_.art.get(o->sprite->sprite);
                DrawCmd c;
                c.art = o->sprite->sprite;
                c.center = center;
                c.size = {art.size.x * sc.x, art.size.y * sc.y};
                c.angle = world_.rotation_z(*o);
                c.color = faded(o->sprite->color, *o->sprite, world_.age(o->self));
                out.cmds.push_back(c);
            }
            if (o->slider) {
                const Slider& s = *o->slider;
                float w = s.size.x * sc.x, hgt = s.size.y * sc.y;
                float v = std::clamp(s.value, 0.0f, 1.0f);
                DrawCmd back;
                back.center = center;
                back.size = {w, hgt};
                if (s.back_art) { back.art = s.back_art; } else { back.kind = DrawCmd::Kind::Rect; back.color = s.back; }
                out.cmds.push_back(back);
                if (v > 0) {
                    DrawCmd fill;
                    fill.kind = DrawCmd::Kind::Rect;
                    fill.color = s.fill;
                    float inset = hgt * 0.18f;
                    float fw = (w - 2 * inset) * v;
                    fill.size = {fw, hgt - 2 * inset};
                    fill.center = {center.x - w * 0.5f + inset + fw * 0.5f, center.y};
                    out.cmds.push_back(fill);
                }
            }
            if (o->text && !o->text->text.empty()) {
                DrawCmd c;
                c.kind = DrawCmd::Kind::Text;
                c.center = center;
                c.text = o->text->text;
                c.text_px = o->text->size * std::fabs(sc.y);
                c.color = o->text->color;
                c.align = o->text->align;
                out.cmds.push_back(c);
            }
            // Children drawn after (on top of) their parent, in their listed order.
            for (size_t k = o->children.size(); k-- > 0;) ui_stack_.push_back(o->children[k]);
        }
    }
    append_focus_ring(out);
}

}  // namespace engine
