#include "platform/sdl/sdl_platform.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <SDL.h>
#include <SDL_image.h>
#include "platform/sdl/art_atlas.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/rotation_cache.h"
#include "platform/sdl/safe_area.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sprite_batch.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/ttf_font.h"

namespace engine {

namespace {

constexpr size_t kTextCacheEntries = 256;
constexpr int kTitleBarAllowance = 48;  // window points kept free for decorations and panels

/// Whether the machine plainly has no graphics hardware to draw with (a server, a container
/// under a virtual display): then SDL's software renderer, presenting straight to the window,
/// is faster and far smaller than OpenGL emulated on the CPU.
bool no_gpu_present() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
#else
    return false;
#endif
}

/// Whether an OpenGL renderer runs on the CPU (Mesa's llvmpipe and friends).
bool gl_is_emulated(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "swrast"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}

SDL_Renderer* create_software_renderer(SDL_Window* window) {
    // By index, so a render-driver hint naming a broken driver cannot block the fallback.
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
            if (SDL_Renderer* r = SDL_CreateRenderer(window, i, SDL_RENDERER_SOFTWARE)) return r;
    }
    return nullptr;
}

Uint8 to_byte(float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

/// How far a colour with alpha above 1 is pulled toward white.
float flash_amount(float a) { return a > 1 ? std::min(1.0f, (a - 1) / 9) * 0.85f : 0.0f; }

/// A colour pulled toward white by `t`; text and rects flash this way (their shape is the colour).
Color toward_white(Color c, float t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

}  // namespace

struct SdlPlatform::Impl {
    bool video = false;
    bool image_lib = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    sdl::TtfFont font;
    std::unique_ptr<sdl::TextCache> text;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<sdl::Controllers> pads;
    std::unique_ptr<sdl::ArtAtlas> atlas;
    std::unique_ptr<sdl::SpriteBatch> batch;
    std::unique_ptr<sdl::RotationCache> turned;  ///< software renderer only
    float sized_scale = 0;                       ///< the output scale its drawn-size copies are for
    static constexpr int kSizedDropFrames = 600;
    int frames_since_sized_drop = 0;
    SDL_Rect clip{};                             ///< the field, while a list is drawn

    // A copy of the last presented list (texts in one buffer), so screenshot() can draw it again.
    bool have_frame = false;
    Color last_clear;
    std::vector<DrawCmd> last_cmds;
    std::string last_text;
    std::vector<std::pair<uint32_t, uint32_t>> last_text_ranges;  ///< offset, length per command

    // Only the first finger steers; the others are ignored until it lifts.
    bool finger_down = false;
    SDL_TouchID touch_id = 0;
    SDL_FingerID finger_id = 0;

    float art_density = 2;
    Uint64 clock_start = 0;
    double clock_period = 0;

    // Losing focus and hiding the window (a tab switched away) both pause; report one loss.
    bool focused = true;

    ~Impl() {
        pads.reset();
        text.reset();
        batch.reset();
        turned.reset();
        atlas.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        audio.reset();
        if (image_lib) IMG_Quit();
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    Letterbox window_letterbox(int* out_w = nullptr, int* out_h = nullptr) const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        if (out_w) *out_w = w;
        if (out_h) *out_h = h;
        return Letterbox::compute(w, h, screen_height_for(w, h));
    }

    /// Window points (mouse, and touch after denormalising) to logical field pixels.
    Vec2 window_to_logical(float x, float y) const {
        int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window, &win_w, &win_h);
        Letterbox lb = window_letterbox(&out_w, &out_h);
        return lb.to_logical(window_to_output({x, y}, win_w, win_h, out_w, out_h));
    }

    void draw_list(Color clear, const std::vector<DrawCmd>& cmds, const Letterbox& lb) {
        // Drawn-size copies are dropped when the output's scale changes, and when they have filled
        // their pages (effects that grow as they turn leave many sizes behind), but then at most
        // every ten seconds of frames: a frame that needs more than the pages hold would
        // otherwise remake them all every frame.
        ++frames_since_sized_drop;
        if (turned && (lb.scale != sized_scale || (turned->sized_full() && frames_since_sized_drop >= kSizedDropFrames))) {
            turned->drop_sized();
            sized_scale = lb.scale;
            frames_since_sized_drop = 0;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_Rect field{int(lb.off_x), int(lb.off_y), int(std::lround(lb.field_width())),
                       int(std::lround(lb.field_height()))};
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
        if (field.x <= 0 && field.y <= 0 && field.x + field.w >= out_w && field.y + field.h >= out_h) {
            // No bars: clearing to the field's colour is the same picture, and a frame of
            // text alone (the page's first) then needs no shader for plain colour.
            SDL_SetRenderDrawColor(renderer, to_byte(clear.r), to_byte(clear.g), to_byte(clear.b), 255);
            SDL_RenderClear(renderer);
        } else {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_SetRenderDrawColor(renderer, to_byte(clear.r), to_byte(clear.g), to_byte(clear.b), 255);
            SDL_RenderFillRect(renderer, &field);
        }
        // Things partly off the screen must not spill into the bars.
        clip = field;
        SDL_RenderSetClipRect(renderer, &field);
        for (const DrawCmd& c : cmds) {
            switch (c.kind) {
                case DrawCmd::Kind::Sprite: draw_sprite(c, lb); break;
                case DrawCmd::Kind::Rect: batch->flush(); draw_rect(c, lb); break;
                case DrawCmd::Kind::Text: batch->flush(); draw_text(c, lb); break;
            }
        }
        batch->flush();
        SDL_RenderSetClipRect(renderer, nullptr);
    }

    void draw_sprite(const DrawCmd& c, const Letterbox& lb) {
        const sdl::AtlasSlot* t = atlas->slot(c.art);
        if (!t) return;
        float hw = std::fabs(c.size.x) * lb.scale * 0.5f, hh = std::fabs(c.size.y) * lb.scale * 0.5f;
        if (hw <= 0 || hh <= 0) return;
        Vec2 p = lb.to_output(c.center);
        SDL_Color col{to_byte(c.color.r), to_byte(c.color.g), to_byte(c.color.b), to_byte(c.color.a)};
        float k = flash_amount(c.color.a);
        if (turned && c.angle != 0 && c.size.x > 0 && c.size.y > 0 && draw_turned(c, *t, p, hw, hh, col, k)) return;
        float cs = 1, sn = 0;
        if (c.angle != 0) {
            float rad = c.angle * kDegToRad;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        // A negative size mirrors the picture within its quad.
        float u0 = t->u0, u1 = t->u1, v0 = t->v0, v1 = t->v1;
        if (c.size.x < 0) std::swap(u0, u1);
        if (c.size.y < 0) std::swap(v0, v1);
        batch->quad(t->picture, p, {hw, hh}, cs, sn, u0, v0, u1, v1, col);
        if (k > 0 && t->silhouette) {
            // Blending the white silhouette at alpha k over the opaque sprite gives exactly
            // sprite * (1 - k) + white * k, and leaves the sprite's outline untouched.
            batch->quad(t->silhouette, p, {hw, hh}, cs, sn, u0, v0, u1, v1, SDL_Color{255, 255, 255, to_byte(k)});
        }
    }

    /// A turned sprite as an upright copy of its pre-turned picture (at its drawn size where it
    /// can be); false when it has none. A sprite wholly off the field is not drawn at all.
    bool draw_turned(const DrawCmd& c, const sdl::AtlasSlot& t, Vec2 p, float hw, float hh, SDL_Color col, float k) {
        if (t.texels.w <= 0 || t.texels.h <= 0) return false;
        const int step = sdl::RotationCache::step_of(c.angle);
        const float ppx = 2 * hw / float(t.texels.w), ppy = 2 * hh / float(t.texels.h);
        const Vec2 extent = sdl::RotationCache::turned_size(t.texels.w, t.texels.h, step);
        Vec2 half{extent.x * ppx * 0.5f, extent.y * ppx * 0.5f};
        if (std::fabs(ppy - ppx) > 0.01f * ppx) {
            // Drawn squashed (the picture's pixels are not quite the sprite's shape): the turned
            // copy's box stretched along each axis, exact for quarter turns.
            const Vec2 a = sdl::RotationCache::turned_axes(step);
            half = {hw * a.x + hh * a.y, hw * a.y + hh * a.x};
        }
        if (!(p.x + half.x > float(clip.x) && p.y + half.y > float(clip.y) && p.x - half.x < float(clip.x + clip.w) &&
              p.y - half.y < float(clip.y + clip.h)))
            return true;  // nothing of it on screen
        using Cache = sdl::RotationCache;
        const bool flash = k > 0 && t.silhouette;
        const bool small = 2 * half.x <= float(Cache::kMaxSizedSide) && 2 * half.y <= float(Cache::kMaxSizedSide);
        // Where the turned copy, scaled as drawn, would land: its drawn-size copy goes there unscaled.
        const SDL_Rect box = small ? sdl::copy_box(p, half) : SDL_Rect{};
        bool made = false;
        const Cache::Sized* pic = small ? turned->sized(c.art, t, false, step, box.w, box.h, made) : nullptr;
        const Cache::Sized* sil = small && flash ? turned->sized(c.art, t, true, step, box.w, box.h, made) : nullptr;
        // Without a drawn-size copy, the turned copy scaled as it is drawn.
        const Cache::Turned* tp = pic ? nullptr : turned->get(c.art, t, false, step, made);
        const Cache::Turned* ts = flash && !sil ? turned->get(c.art, t, true, step, made) : nullptr;
        if (made) SDL_RenderSetClipRect(renderer, &clip);
        if (!pic && !tp) return false;
        const SDL_Color white{255, 255, 255, to_byte(k)};
        if (pic && pic->src.w > 0) batch->copy(pic->texture, pic->src, box.x + pic->dx, box.y + pic->dy, col);
        if (tp) batch->quad(tp->texture, p, half, 1, 0, tp->u0, tp->v0, tp->u1, tp->v1, col);
        if (sil && sil->src.w > 0) batch->copy(sil->texture, sil->src, box.x + sil->dx, box.y + sil->dy, white);
        if (ts) batch->quad(ts->texture, p, half, 1, 0, ts->u0, ts->v0, ts->u1, ts->v1, white);
        return true;
    }

    void draw_rect(const DrawCmd& c, const Letterbox& lb) {
        Color col = toward_white(c.color, flash_amount(c.color.a));
        SDL_Color sc{to_byte(col.r), to_byte(col.g), to_byte(col.b), to_byte(col.a)};
        float w = std::fabs(c.size.x) * lb.scale, h = std::fabs(c.size.y) * lb.scale;
        if (w <= 0 || h <= 0 || sc.a == 0) return;
        Vec2 p = lb.to_output(c.center);
        if (c.angle == 0) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, sc.r, sc.g, sc.b, sc.a);
            SDL_FRect r{p.x - w * 0.5f, p.y - h * 0.5f, w, h};
            SDL_RenderFillRectF(renderer, &r);
            return;
        }
        // A turned rect as two triangles; counter-clockwise on screen with y pointing down.
        float rad = c.angle * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
        float hx = w * 0.5f, hy = h * 0.5f;
        const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) {
            float dx = corners[i][0], dy = corners[i][1];
            v[i].position = {p.x + dx * cs + dy * sn, p.y - dx * sn + dy * cs};
            v[i].color = sc;
            v[i].tex_coord = {0, 0};
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
    }

    void draw_text(const DrawCmd& c, const Letterbox& lb) {
        if (c.text.empty()) return;
        int px = std::max(1, int(std::lround(c.text_px * lb.scale)));
        const sdl::TextCache::Entry* e = text->get(c.text, px);
        if (!e) return;
        Vec2 p = lb.to_output(c.center);
        float x = c.align < 0 ? p.x : c.align > 0 ? p.x - float(e->w) : p.x - float(e->w) * 0.5f;
        float y = p.y - float(e->h) * 0.5f;
        // Whole pixels: the texture was rendered at its on-screen size, keep it texel-exact.
        SDL_Rect dst{int(std::lround(x)), int(std::lround(y)), e->w, e->h};
        Color col = toward_white(c.color, flash_amount(c.color.a));
        SDL_SetTextureColorMod(e->texture, to_byte(col.r), to_byte(col.g), to_byte(col.b));
        SDL_SetTextureAlphaMod(e->texture, to_byte(col.a));
        SDL_RenderCopy(renderer, e->texture, nullptr, &dst);
    }

    void focus_changed(bool now, std::vector<InputEvent>& out) {
        if (now == focused) return;
        focused = now;
        out.push_back({now ? InputEvent::Kind::FocusGained : InputEvent::Kind::FocusLost});
    }

    void remember(const DrawList& list) {
        have_frame = true;
        last_clear = list.clear;
        last_cmds = list.cmds;
        last_text.clear();
        last_text_ranges.resize(last_cmds.size());
        for (size_t i = 0; i < last_cmds.size(); ++i) {
            DrawCmd& c = last_cmds[i];
            last_text_ranges[i] = {uint32_t(last_text.size()), uint32_t(c.text.size())};
            last_text.append(c.text);
            c.text = {};  // the caller's text dies after present(); screenshot() points into last_text
        }
    }
};

SdlPlatform::SdlPlatform() : impl_(std::make_unique<Impl>()) {}
SdlPlatform::~SdlPlatform() = default;

std::unique_ptr<SdlPlatform> SdlPlatform::create(const SdlOptions& options, std::string& error) {
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    Impl& m = *p->impl_;

    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touches are read as finger events and the mouse as mouse events: no cross-synthesis the
    // other way round, or one press would arrive twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    m.video = true;
    m.clock_start = SDL_GetPerformanceCounter();
    m.clock_period = 1.0 / double(SDL_GetPerformanceFrequency());

    int w = std::max(1, options.window_width), h = std::max(1, options.window_height);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > kTitleBarAllowance) {
        double fit = std::min({1.0, double(usable.w) / w, double(usable.h - kTitleBarAllowance) / h});
        w = std::max(1, int(w * fit));
        h = std::max(1, int(h * fit));
    }
    // Sprites and text are drawn in order, never depth-tested: a depth buffer the size of a
    // phone's screen would only cost memory and start-up time.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(m.window, 90, 160);

    // The software renderer presents through OpenGL unless told not to, which on a machine
    // without a GPU costs more than the drawing itself. (The environment still wins.)
    bool software = no_gpu_present();
    if (!software) {
        m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!m.renderer) {
            std::fprintf(stderr, "video: no accelerated renderer (%s); drawing in software\n", SDL_GetError());
            software = true;
        } else if (gl_is_emulated(m.renderer)) {
            SDL_DestroyRenderer(m.renderer);
            m.renderer = nullptr;
            software = true;
        }
    }
    if (software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m.renderer = create_software_renderer(m.window);
    }
    if (!m.renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }

    // The field is tallest when the window fills the display's height; HiDPI adds its factor.
    SDL_Rect display;
    int win_h = 0, px_h = 0;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m.window), &display) == 0 && display.h > 0) {
        SDL_GetWindowSize(m.window, nullptr, &win_h);
        SDL_GetRendererOutputSize(m.renderer, nullptr, &px_h);
        float hidpi = (win_h > 0 && px_h > 0) ? float(px_h) / float(win_h) : 1.0f;
        m.art_density = std::clamp(float(display.h) * hidpi / kLogicalHeight, 1.0f, 2.0f);
    }
    m.atlas = std::make_unique<sdl::ArtAtlas>(m.renderer);
    m.batch = std::make_unique<sdl::SpriteBatch>(m.renderer);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        m.turned = std::make_unique<sdl::RotationCache>(m.renderer);
    m.text = std::make_unique<sdl::TextCache>(m.renderer, m.font, kTextCacheEntries);
    if (options.baked_text_folder.empty()) {
        if (!m.font.open(options.font_path, error)) return nullptr;
    } else {
        // Opening the font library and drawing the first strings with it would be the longest
        // part of a slow phone's first frame; the baked pictures are the same strings.
        m.text->use_baked(sdl::BakedTexts(options.baked_text_folder));
        m.font.open_later(options.font_path);
    }
    m.audio = std::make_unique<SdlAudio>(options.audio, options.devices_after_first_frame);
    if (!options.devices_after_first_frame) m.pads = std::make_unique<sdl::Controllers>();
    return p;
}

void SdlPlatform::load_art(const ArtLibrary& library) {
    impl_->atlas->clear();
    if (impl_->turned) impl_->turned->clear();
    for (size_t id = 1; id < library.size(); ++id) upload_art(ArtId(id), library.get(ArtId(id)));
}

void SdlPlatform::upload_art(ArtId id, const Art& a) {
    std::string error;
    if (!impl_->atlas->add(id, a, error))
        std::fprintf(stderr, "video: cannot upload art '%s' (%dx%d): %s\n", a.name.c_str(), a.image.width, a.image.height,
                     error.c_str());
}

void SdlPlatform::poll(std::vector<InputEvent>& out) {
    Impl& m = *impl_;
    if (m.have_frame && !m.pads) {
        // The first frame is on screen: the devices and the font it did not wait for.
        m.audio->open();
        m.pads = std::make_unique<sdl::Controllers>();
        std::string why;
        if (!m.font.is_open() && !m.font.open_pending(why) && !why.empty())
            std::fprintf(stderr, "video: %s; text is not drawn\n", why.c_str());
        m.text->drop_baked();
    }
    using K = InputEvent::Kind;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: out.push_back({K::Quit}); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also reports touches as a mouse; those arrive as finger events already.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? K::PointerDown : K::PointerUp,
                               m.window_to_logical(float(e.button.x), float(e.button.y))});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                out.push_back({K::PointerMove, m.window_to_logical(float(e.motion.x), float(e.motion.y))});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                bool ours = m.finger_down && e.tfinger.touchId == m.touch_id && e.tfinger.fingerId == m.finger_id;
                if (e.type == SDL_FINGERDOWN) {
                    if (m.finger_down) break;
                    m.finger_down = true;
                    m.touch_id = e.tfinger.touchId;
                    m.finger_id = e.tfinger.fingerId;
                } else if (!ours) {
                    break;
                }
                // Finger positions are fractions of the window.
                int win_w = 0, win_h = 0;
                SDL_GetWindowSize(m.window, &win_w, &win_h);
                Vec2 pos = m.window_to_logical(e.tfinger.x * float(win_w), e.tfinger.y * float(win_h));
                K kind = e.type == SDL_FINGERDOWN ? K::PointerDown : e.type == SDL_FINGERUP ? K::PointerUp : K::PointerMove;
                if (e.type == SDL_FINGERUP) m.finger_down = false;
                out.push_back({kind, pos});
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    m.focus_changed(false, out);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m.focus_changed(true, out);
                break;
            case SDL_APP_WILLENTERBACKGROUND: m.focus_changed(false, out); break;
            case SDL_APP_DIDENTERFOREGROUND: m.focus_changed(true, out); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: sdl::translate_key(e.key, out); break;
            default: if (m.pads) m.pads->translate(e, out); break;
        }
    }
}

void SdlPlatform::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        std::fprintf(stderr, "video: cannot %s full screen: %s\n", on ? "enter" : "leave", SDL_GetError());
}

void SdlPlatform::vibrate(float strength, float seconds) {
    if (impl_->pads) impl_->pads->vibrate(strength, seconds);
}

void SdlPlatform::present(const DrawList& list) {
    Impl& m = *impl_;
    m.draw_list(list.clear, list.cmds, m.window_letterbox());
    m.remember(list);
    SDL_RenderPresent(m.renderer);
}

bool SdlPlatform::screenshot(const std::string& png_path) {
    Impl& m = *impl_;
    if (!m.have_frame) {
        std::fprintf(stderr, "screenshot: nothing presented yet, '%s' not written\n", png_path.c_str());
        return false;
    }
    Letterbox screen = m.window_letterbox();
    int w = std::max(1, int(std::lround(screen.field_width())));
    int h = std::max(1, int(std::lround(screen.field_height())));
    SDL_Texture* target = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target || SDL_SetRenderTarget(m.renderer, target) != 0) {
        std::fprintf(stderr, "screenshot: cannot draw off screen for '%s': %s\n", png_path.c_str(), SDL_GetError());
        if (target) SDL_DestroyTexture(target);
        return false;
    }
    for (size_t i = 0; i < m.last_cmds.size(); ++i)
        m.last_cmds[i].text = std::string_view(m.last_text).substr(m.last_text_ranges[i].first, m.last_text_ranges[i].second);
    // Same scale as on screen, so text comes from the same cache entries; no bars.
    m.draw_list(m.last_clear, m.last_cmds, Letterbox{screen.scale, 0, 0, screen.screen_h});
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    int read = SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4);
    SDL_SetRenderTarget(m.renderer, nullptr);
    SDL_DestroyTexture(target);
    if (read != 0) {
        std::fprintf(stderr, "screenshot: cannot read back the frame for '%s': %s\n", png_path.c_str(), SDL_GetError());
        return false;
    }
    // Started only here: nothing else uses the image library.
    if (!m.image_lib) m.image_lib = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    bool ok = surface && IMG_SavePNG(surface, png_path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "screenshot: cannot write '%s': %s\n", png_path.c_str(), IMG_GetError());
    if (surface) SDL_FreeSurface(surface);
    return ok;
}

ScreenShape SdlPlatform::screen_shape() {
    Impl& m = *impl_;
    int out_w = 0, out_h = 0, win_h = 0;
    Letterbox lb = m.window_letterbox(&out_w, &out_h);
    SDL_GetWindowSize(m.window, nullptr, &win_h);
    SafeInsets in = safe_area_insets();
    float px_per_point = win_h > 0 ? float(out_h) / float(win_h) : 1.0f;
    // An inset partly covered by a bar already is only what reaches into the screen.
    auto reach = [&](float inset_points, float bar) { return std::max(0.0f, inset_points * px_per_point - bar) / lb.scale; };
    float bar_bottom = float(out_h) - lb.off_y - lb.field_height();
    return {lb.screen_h, reach(in.top, lb.off_y), reach(in.bottom, bar_bottom)};
}

Vec2 SdlPlatform::logical_to_window(Vec2 logical) {
    Impl& m = *impl_;
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(m.window, &win_w, &win_h);
    Vec2 out = m.window_letterbox(&out_w, &out_h).to_output(logical);
    return {out_w > 0 ? out.x * float(win_w) / float(out_w) : out.x, out_h > 0 ? out.y * float(win_h) / float(out_h) : out.y};
}

bool SdlPlatform::can_quit() const {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

AudioService& SdlPlatform::audio() { return *impl_->audio; }

float SdlPlatform::art_density() const { return impl_->art_density; }

double SdlPlatform::picture_pixel_limit() const {
#ifdef __EMSCRIPTEN__
    // A phone's browser tab has little memory and a slow core: a full-screen background at a
    // DPR-3 phone's density would be two million pixels, and rasterising it needs 24 bytes a
    // pixel of scratch. Backgrounds are soft enough to be built at about half that density.
    return 600000;
#else
    return 0;
#endif
}

double SdlPlatform::now_seconds() {
    return double(SDL_GetPerformanceCounter() - impl_->clock_start) * impl_->clock_period;
}

}  // namespace engine
