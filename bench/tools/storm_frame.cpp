// Presents the draw-storm benchmark's frame through the SDL backend (software renderer, dummy
// window) the way BM_DrawStorm does, and saves what the window then holds as a PNG. Given the
// frame another build saved, it counts the pixels that differ and names the art drawn over them,
// so a change to the drawing can be checked pixel for pixel:
//
//   novaline_storm_frame OUT.png [--against REF.png] [--only ART]
//
// --only keeps the storm's sprites of one art (to see one kind's differences alone).
// Exits 0 when the frames match (or there is nothing to compare), 1 when they differ, 2 on error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <SDL.h>
#include <SDL_image.h>
#include "draw_storm.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/sdl_platform.h"

using namespace engine;

namespace {

/// The one window the platform opened.
SDL_Window* the_window() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

/// A copy of `s` as RGBA bytes; frees `s` when `owned`.
SDL_Surface* as_rgba(SDL_Surface* s, bool owned) {
    if (!s) return nullptr;
    SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (owned) SDL_FreeSurface(s);
    return out;
}

const uint8_t* pixel(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4;
}

/// Prints how two frames differ; true when they are the same.
bool compare(const SDL_Surface* now, const SDL_Surface* ref, const DrawList& list, const ContentDb& db) {
    if (now->w != ref->w || now->h != ref->h) {
        std::printf("frames differ in size: %dx%d against %dx%d\n", now->w, now->h, ref->w, ref->h);
        return false;
    }
    const Letterbox lb = Letterbox::compute(now->w, now->h, screen_height_for(now->w, now->h));
    long differing = 0;
    int worst = 0;
    std::map<std::string, long> under;  // differing pixels inside each art's drawn boxes
    for (int y = 0; y < now->h; ++y)
        for (int x = 0; x < now->w; ++x) {
            const uint8_t *a = pixel(now, x, y), *b = pixel(ref, x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[c]) - int(b[c])));
            if (d == 0) continue;
            ++differing;
            worst = std::max(worst, d);
            bool covered = false;
            for (auto it = list.cmds.rbegin(); it != list.cmds.rend(); ++it) {  // the topmost first
                const DrawCmd& c = *it;
                const Vec2 p = lb.to_output(c.center);
                const float r = 0.5f * std::hypot(c.size.x, c.size.y) * lb.scale + 1;
                if (std::fabs(float(x) + 0.5f - p.x) <= r && std::fabs(float(y) + 0.5f - p.y) <= r) {
                    ++under[db.art.get(c.art).name];
                    covered = true;
                    break;
                }
            }
            if (!covered) ++under["(no sprite)"];
        }
    std::printf("%dx%d frame: %ld differing pixels, largest channel difference %d\n", now->w, now->h, differing, worst);
    for (const auto& [name, n] : under) std::printf("  %ld under %s\n", n, name.c_str());
    return differing == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, against, only;
    bool usage_ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--against" && i + 1 < argc)
            against = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (out.empty() && a.rfind("--", 0) != 0)
            out = a;
        else
            usage_ok = false;
    }
    if (!usage_ok || out.empty()) {
        std::fprintf(stderr, "usage: %s OUT.png [--against REF.png] [--only ART]\n", argv[0]);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SdlOptions so;
    so.audio = false;
    std::string error;
    auto platform = SdlPlatform::create(so, error);
    if (!platform) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 2;
    }
    const ContentDb& db = bench::content();
    platform->load_art(db.art);
    DrawList list = bench::storm_list();
    if (!only.empty())
        std::erase_if(list.cmds, [&](const DrawCmd& c) { return db.art.get(c.art).name != only; });
    for (int i = 0; i < 4; ++i) platform->present(list);  // as warmed up as the benchmark's frames
    SDL_Window* window = the_window();
    SDL_Surface* frame = as_rgba(window ? SDL_GetWindowSurface(window) : nullptr, false);
    if (!frame) {
        std::fprintf(stderr, "cannot read the window: %s\n", SDL_GetError());
        return 2;
    }
    IMG_Init(IMG_INIT_PNG);
    if (IMG_SavePNG(frame, out.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return 2;
    }
    int status = 0;
    if (!against.empty()) {
        SDL_Surface* ref = as_rgba(IMG_Load(against.c_str()), true);
        if (!ref) {
            std::fprintf(stderr, "cannot read %s: %s\n", against.c_str(), IMG_GetError());
            return 2;
        }
        status = compare(frame, ref, list, db) ? 0 : 1;
        SDL_FreeSurface(ref);
    }
    SDL_FreeSurface(frame);
    platform.reset();
    IMG_Quit();
    return status;
}
