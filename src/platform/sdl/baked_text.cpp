#include "platform/sdl/baked_text.h"
#include <cstdio>
#include <cstring>
#include "engine/content/json_file.h"

namespace engine::sdl {

namespace {

constexpr char kMagic[4] = {'N', 'V', 'B', 'T'};
constexpr size_t kHeaderBytes = 4 + 2 + 2 + 2 + 2;
constexpr size_t kMaxFileBytes = size_t(1) << 26;  // a plane of the largest size a header can name
constexpr Uint32 kWhite = 0x00FFFFFF;

void put16(std::string& out, unsigned v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
unsigned get16(const std::string& in, size_t at) {
    return unsigned(Uint8(in[at])) | unsigned(Uint8(in[at + 1])) << 8;
}

}  // namespace

std::string BakedTexts::file_name(std::string_view text, int px) {
    // FNV-1a: names need only be short and spread; the text inside is compared whole.
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) h = (h ^ Uint8(c)) * 0x100000001b3ull;
    std::string name = std::to_string(px) + "-";
    for (int shift = 60; shift >= 0; shift -= 4) name.push_back("0123456789abcdef"[(h >> shift) & 0xF]);
    return name + ".bin";
}

std::string BakedTexts::write(const Text& t) {
    std::string out(kMagic, sizeof kMagic);
    put16(out, unsigned(t.px));
    put16(out, unsigned(t.w));
    put16(out, unsigned(t.h));
    put16(out, unsigned(t.text.size()));
    out += t.text;
    out.append(reinterpret_cast<const char*>(t.alpha.data()), t.alpha.size());
    return out;
}

bool BakedTexts::parse(const std::string& bytes, Text& out, std::string& error) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a baked text";
        return false;
    }
    const int px = int(get16(bytes, 4)), w = int(get16(bytes, 6)), h = int(get16(bytes, 8));
    const size_t length = get16(bytes, 10), plane = size_t(w) * size_t(h);
    if (px < 1 || w < 1 || h < 1) {
        error = "an empty picture";
        return false;
    }
    if (bytes.size() != kHeaderBytes + length + plane) {
        error = "its sizes do not match its length";
        return false;
    }
    out.text = bytes.substr(kHeaderBytes, length);
    out.px = px;
    out.w = w;
    out.h = h;
    out.alpha.assign(bytes.begin() + std::ptrdiff_t(kHeaderBytes + length), bytes.end());
    return true;
}

bool BakedTexts::from_surface(SDL_Surface* surface, std::string_view text, int px, Text& out, std::string& error) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        error = "not a 32-bit ARGB picture";
        return false;
    }
    if (surface->w > 0xFFFF || surface->h > 0xFFFF || px < 1 || px > 0xFFFF || text.size() > 0xFFFF) {
        error = "too large to bake";
        return false;
    }
    out = Text{std::string(text), px, surface->w, surface->h, {}};
    out.alpha.resize(size_t(surface->w) * size_t(surface->h));
    SDL_LockSurface(surface);
    bool white = true;
    for (int y = 0; y < surface->h && white; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + size_t(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            white = white && (row[x] & 0x00FFFFFF) == kWhite;
            out.alpha[size_t(y) * surface->w + x] = Uint8(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(surface);
    if (!white) error = "not white throughout";
    return white;
}

SDL_Surface* BakedTexts::surface(std::string_view text, int px) const {
    if (folder_.empty() || text.empty()) return nullptr;
    const std::string path = folder_ + "/" + file_name(text, px);
    std::string bytes, why;
    // Most texts are not baked: a missing file is the usual answer, and says nothing.
    if (!read_regular_file(path, kMaxFileBytes, bytes, why)) return nullptr;
    Text t;
    if (!parse(bytes, t, why)) {
        std::fprintf(stderr, "video: baked text '%s': %s\n", path.c_str(), why.c_str());
        return nullptr;
    }
    if (t.px != px || t.text != text) return nullptr;  // another text of the same name
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t.w, t.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < t.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + size_t(y) * s->pitch);
        for (int x = 0; x < t.w; ++x) row[x] = kWhite | Uint32(t.alpha[size_t(y) * t.w + x]) << 24;
    }
    return s;
}

}  // namespace engine::sdl
