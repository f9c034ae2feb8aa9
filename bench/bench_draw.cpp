// Drawing a bullet storm: building the draw list from the world, and submitting 10,000 bullet
// sprites through the SDL backend (software renderer, dummy window) against the same sprites
// drawn one by one with SDL_RenderCopyExF and per-sprite colour state, the usual way.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>
#include <SDL.h>
#include "alloc_counter.h"
#include "draw_storm.h"
#include "app/session.h"
#include "engine/engine.h"
#include "platform/sdl/sdl_platform.h"

using namespace engine;

namespace {

using bench::content;
using bench::storm_list;
constexpr int kSprites = bench::kStormSprites;

void use_dummy_video() { setenv("SDL_VIDEODRIVER", "dummy", 0); }

void BM_DrawStorm(benchmark::State& state) {
    use_dummy_video();
    SdlOptions so;
    so.audio = false;
    std::string error;
    auto platform = SdlPlatform::create(so, error);
    if (!platform) { state.SkipWithError(error.c_str()); return; }
    platform->load_art(content().art);
    DrawList list = storm_list();
    for (int i = 0; i < 3; ++i) platform->present(list);
    uint64_t a0 = bench::allocations();
    for (auto _ : state) platform->present(list);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(bench::allocations() - a0), benchmark::Counter::kAvgIterations);
    state.counters["ns_per_sprite"] = benchmark::Counter(double(kSprites), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawStorm)->Unit(benchmark::kMicrosecond);

Uint8 to_byte(float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void BM_DrawStorm_CopyEx(benchmark::State& state) {
    use_dummy_video();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) { state.SkipWithError(SDL_GetError()); return; }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, int(kLogicalWidth), int(kLogicalHeight), 0);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!r) { state.SkipWithError(SDL_GetError()); return; }
    // One texture per art, and a white silhouette for the flashes.
    const ArtLibrary& lib = content().art;
    std::vector<SDL_Texture*> picture(lib.size(), nullptr), white(lib.size(), nullptr);
    for (ArtId id = 1; id < lib.size(); ++id) {
        const Image& img = lib.get(id).image;
        if (img.empty()) continue;
        std::vector<uint8_t> px = img.rgba;
        picture[id] = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        SDL_UpdateTexture(picture[id], nullptr, px.data(), img.width * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
        white[id] = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        SDL_UpdateTexture(white[id], nullptr, px.data(), img.width * 4);
        SDL_SetTextureBlendMode(picture[id], SDL_BLENDMODE_BLEND);
        SDL_SetTextureBlendMode(white[id], SDL_BLENDMODE_BLEND);
    }
    DrawList list = storm_list();
    auto frame = [&] {
        SDL_SetRenderDrawColor(r, 5, 5, 15, 255);
        SDL_RenderClear(r);
        for (const DrawCmd& c : list.cmds) {
            SDL_Texture* t = picture[c.art];
            SDL_FRect dst{c.center.x - std::fabs(c.size.x) * 0.5f, c.center.y - std::fabs(c.size.y) * 0.5f, std::fabs(c.size.x),
                          std::fabs(c.size.y)};
            SDL_SetTextureColorMod(t, to_byte(c.color.r), to_byte(c.color.g), to_byte(c.color.b));
            SDL_SetTextureAlphaMod(t, to_byte(c.color.a));
            SDL_RenderCopyExF(r, t, nullptr, &dst, -double(c.angle), nullptr, SDL_FLIP_NONE);
            if (c.color.a > 1) {
                SDL_SetTextureAlphaMod(white[c.art], 217);
                SDL_RenderCopyExF(r, white[c.art], nullptr, &dst, -double(c.angle), nullptr, SDL_FLIP_NONE);
            }
        }
        SDL_RenderPresent(r);
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["ns_per_sprite"] = benchmark::Counter(double(kSprites), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (ArtId id = 1; id < lib.size(); ++id) {
        if (picture[id]) SDL_DestroyTexture(picture[id]);
        if (white[id]) SDL_DestroyTexture(white[id]);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_DrawStorm_CopyEx)->Unit(benchmark::kMicrosecond);

/// 10,000 bullets in the world, flying straight (they never turn), drawn into the list each frame.
void BM_DrawList(benchmark::State& state) {
    ContentDb& db = content();
    NullAudio audio;
    RecordingAds ads;
    RecordingLinks links;
    Settings settings;
    Engine engine(db, app::registry(), EngineServices{&audio, &ads, &links, &settings}, 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-5, 5), y(-10, 8), heading(0, 360);
    const ArtId kinds[] = {db.art.find("ebullet_small"), db.art.find("ebullet_big"), db.art.find("pbullet_1")};
    std::vector<GameObject*> bullets;
    for (int i = 0; i < kSprites; ++i) {
        GameObject& o = engine.world().create();
        o.set_local_position({x(rng), y(rng), 0});
        o.set_local_rotation({0, 0, heading(rng)});
        o.sprite = SpriteRenderer{};
        o.sprite->sprite = kinds[(i / 64) % 3];
        o.sprite->order = 10 + (i / 64) % 3;
        bullets.push_back(&o);
    }
    engine.step(1.0f / 60.0f, {});
    DrawList list;
    engine.build_draw_list(list);
    uint64_t a0 = bench::allocations();
    for (auto _ : state) {
        state.PauseTiming();  // moving the bullets is the update phase's work, not drawing
        for (GameObject* o : bullets) { Vec3 p = o->local_position(); o->set_local_position({p.x, p.y - 0.01f, p.z}); }
        state.ResumeTiming();
        engine.build_draw_list(list);
        benchmark::DoNotOptimize(list.cmds.data());
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(double(bench::allocations() - a0), benchmark::Counter::kAvgIterations);
    state.counters["ns_per_sprite"] = benchmark::Counter(double(kSprites), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawList)->Unit(benchmark::kMicrosecond);

}  // namespace
