#include "platform/headless/headless_platform.h"
#include <png.h>
#include <algorithm>
#include <cmath>
#include <iostream>

namespace engine {
namespace {

/// Straight RGBA8 to premultiplied RGBA8.
Image premultiplied(const Image& src) {
    Image out = src;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        unsigned a = out.rgba[i + 3];
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = uint8_t((out.rgba[i + c] * a + 127) / 255);
    }
    return out;
}

/// Box-filtered half-size copy (premultiplied, so averaging is correct).
Image halve(const Image& src) {
    Image out;
    out.width = std::max(1, (src.width + 1) / 2);
    out.height = std::max(1, (src.height + 1) / 2);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (int x = 0; x < out.width; ++x) {
            int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            for (int c = 0; c < 4; ++c) {
                unsigned sum = src.rgba[(size_t(y0) * src.width + x0) * 4 + c] + src.rgba[(size_t(y0) * src.width + x1) * 4 + c] +
                               src.rgba[(size_t(y1) * src.width + x0) * 4 + c] + src.rgba[(size_t(y1) * src.width + x1) * 4 + c];
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

/// Blends a premultiplied source (channels 0..255) over one framebuffer pixel.
inline void blend(uint8_t* d, float r, float g, float b, float a) {
    float keep = 1.0f - a * (1.0f / 255.0f);
    d[0] = uint8_t(std::min(255.0f, r + d[0] * keep + 0.5f));
    d[1] = uint8_t(std::min(255.0f, g + d[1] * keep + 0.5f));
    d[2] = uint8_t(std::min(255.0f, b + d[2] * keep + 0.5f));
    d[3] = uint8_t(std::min(255.0f, a + d[3] * keep + 0.5f));
}

/// Narrows [lo, hi) to the x where f0 + fx * x lies strictly inside (a, b).
void clip_linear(float f0, float fx, float a, float b, float& lo, float& hi) {
    if (std::fabs(fx) < 1e-12f) {
        if (f0 <= a || f0 >= b) hi = lo;
        return;
    }
    float x_a = (a - f0) / fx, x_b = (b - f0) / fx;
    if (x_a > x_b) std::swap(x_a, x_b);
    lo = std::max(lo, x_a);
    hi = std::min(hi, x_b);
}

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::unique_ptr<TextRasterizer> text, float scale)
    : text_(std::move(text)), scale_(scale > 0 ? scale : 1.0f), start_(std::chrono::steady_clock::now()) {
    frame_.width = std::max(1, int(std::lround(kLogicalWidth * scale_)));
    frame_.height = std::max(1, int(std::lround(kLogicalHeight * scale_)));
    frame_.rgba.resize(size_t(frame_.width) * frame_.height * 4);
    clear(DrawList{}.clear);
}

void HeadlessPlatform::load_art(const ArtLibrary& art) {
    textures_.assign(art.size(), Texture{});
    for (size_t id = 1; id < art.size(); ++id) {
        const Image& img = art.get(ArtId(id)).image;
        if (img.empty() || img.rgba.size() < size_t(img.width) * img.height * 4) continue;
        Texture& t = textures_[id];
        t.levels.push_back(premultiplied(img));
        while (t.levels.back().width > 1 || t.levels.back().height > 1) t.levels.push_back(halve(t.levels.back()));
    }
}

void HeadlessPlatform::poll(std::vector<InputEvent>&) {}

double HeadlessPlatform::now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void HeadlessPlatform::clear(const Color& c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    uint8_t px[4] = {uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * a * 255)),
                     uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * a * 255)),
                     uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * a * 255)), uint8_t(std::lround(a * 255))};
    for (size_t i = 0; i < frame_.rgba.size(); i += 4) std::copy(px, px + 4, &frame_.rgba[i]);
}

void HeadlessPlatform::present(const DrawList& list) {
    clear(list.clear);
    for (const DrawCmd& cmd : list.cmds) {
        switch (cmd.kind) {
            case DrawCmd::Kind::Sprite: draw_sprite(cmd); break;
            case DrawCmd::Kind::Rect: draw_rect(cmd); break;
            case DrawCmd::Kind::Text: draw_text(cmd); break;
        }
    }
}

void HeadlessPlatform::draw_sprite(const DrawCmd& cmd) {
    if (cmd.art == 0 || cmd.art >= textures_.size() || textures_[cmd.art].levels.empty()) return;
    float w = cmd.size.x * scale_, h = cmd.size.y * scale_;
    if (std::fabs(w) < 1e-3f || std::fabs(h) < 1e-3f) return;
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    if (opacity <= 0) return;
    float flash = cmd.color.a > 1 ? std::min(1.0f, (cmd.color.a - 1) / 9) * 0.85f : 0.0f;
    float tr = std::max(0.0f, cmd.color.r) * opacity, tg = std::max(0.0f, cmd.color.g) * opacity,
          tb = std::max(0.0f, cmd.color.b) * opacity;

    // Pick the level with at least one texel per screen pixel.
    const Texture& tex = textures_[cmd.art];
    size_t level = 0;
    float ratio = std::max(tex.levels[0].width / std::fabs(w), tex.levels[0].height / std::fabs(h));
    while (level + 1 < tex.levels.size() && ratio >= 2) { ratio /= 2; ++level; }
    const Image& img = tex.levels[level];
    const int iw = img.width, ih = img.height;
    const uint8_t* src = img.rgba.data();

    // Screen offset (dx, dy) from the centre maps to texel (u, v) affinely; a negative size
    // mirrors through the sign of w or h.
    float rad = cmd.angle * kDegToRad, ca = std::cos(rad), sa = std::sin(rad);
    float ux = ca / w * iw, uy = -sa / w * iw, vx = sa / h * ih, vy = ca / h * ih;
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    float ex = std::fabs(w) * 0.5f * std::fabs(ca) + std::fabs(h) * 0.5f * std::fabs(sa) + 1;
    float ey = std::fabs(w) * 0.5f * std::fabs(sa) + std::fabs(h) * 0.5f * std::fabs(ca) + 1;
    int y0 = std::max(0, int(std::floor(cy - ey))), y1 = std::min(frame_.height, int(std::ceil(cy + ey)));
    int bx0 = std::max(0, int(std::floor(cx - ex))), bx1 = std::min(frame_.width, int(std::ceil(cx + ex)));
    if (y0 >= y1 || bx0 >= bx1) return;

    for (int y = y0; y < y1; ++y) {
        float dy = float(y) + 0.5f - cy;
        // u, v at screen x = 0 of this row; texel centres sit at half-integers.
        float u_row = uy * dy - ux * cx + 0.5f * iw, v_row = vy * dy - vx * cx + 0.5f * ih;
        float u_at0 = u_row + ux * 0.5f, v_at0 = v_row + vx * 0.5f;
        float lo = float(bx0), hi = float(bx1);
        clip_linear(u_at0, ux, -0.5f, iw + 0.5f, lo, hi);
        clip_linear(v_at0, vx, -0.5f, ih + 0.5f, lo, hi);
        int x0 = std::max(bx0, int(std::floor(lo))), x1 = std::min(bx1, int(std::ceil(hi)));
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + x0) * 4];
        for (int x = x0; x < x1; ++x, d += 4) {
            float su = u_at0 + ux * float(x) - 0.5f, sv = v_at0 + vx * float(x) - 0.5f;
            float fx0 = std::floor(su), fy0 = std::floor(sv);
            int tx = int(fx0), ty = int(fy0);
            float fx = su - fx0, fy = sv - fy0;
            float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            float r = 0, g = 0, b = 0, a = 0;
            if (tx >= 0 && ty >= 0 && tx + 1 < iw && ty + 1 < ih) {
                const uint8_t* p = src + (size_t(ty) * iw + tx) * 4;
                const uint8_t* q = p + size_t(iw) * 4;
                r = p[0] * w00 + p[4] * w10 + q[0] * w01 + q[4] * w11;
                g = p[1] * w00 + p[5] * w10 + q[1] * w01 + q[5] * w11;
                b = p[2] * w00 + p[6] * w10 + q[2] * w01 + q[6] * w11;
                a = p[3] * w00 + p[7] * w10 + q[3] * w01 + q[7] * w11;
            } else {
                // At the border: taps outside the image are transparent, which softens the edge.
                const int txs[2] = {tx, tx + 1}, tys[2] = {ty, ty + 1};
                const float ws[4] = {w00, w10, w01, w11};
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        if (txs[i] < 0 || tys[j] < 0 || txs[i] >= iw || tys[j] >= ih) continue;
                        const uint8_t* p = src + (size_t(tys[j]) * iw + txs[i]) * 4;
                        float wt = ws[j * 2 + i];
                        r += p[0] * wt; g += p[1] * wt; b += p[2] * wt; a += p[3] * wt;
                    }
            }
            if (a <= 0.01f) continue;
            r *= tr; g *= tg; b *= tb; a *= opacity;
            if (flash > 0) {  // toward white, keeping the sprite's shape
                r += (a - r) * flash; g += (a - g) * flash; b += (a - b) * flash;
            }
            blend(d, std::min(r, a), std::min(g, a), std::min(b, a), a);
        }
    }
}

void HeadlessPlatform::draw_rect(const DrawCmd& cmd) {
    float w = std::fabs(cmd.size.x) * scale_, h = std::fabs(cmd.size.y) * scale_;
    if (w <= 0 || h <= 0) return;
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    if (cmd.angle == 0) {
        fill_box(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f, cmd.color);
        return;
    }
    // A turned rectangle: coverage from the distance to its edges, one pixel of softening.
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    float rad = cmd.angle * kDegToRad, ca = std::cos(rad), sa = std::sin(rad);
    float ex = w * 0.5f * std::fabs(ca) + h * 0.5f * std::fabs(sa) + 1;
    float ey = w * 0.5f * std::fabs(sa) + h * 0.5f * std::fabs(ca) + 1;
    int y0 = std::max(0, int(std::floor(cy - ey))), y1 = std::min(frame_.height, int(std::ceil(cy + ey)));
    int x0 = std::max(0, int(std::floor(cx - ex))), x1 = std::min(frame_.width, int(std::ceil(cx + ex)));
    float cr = std::clamp(cmd.color.r, 0.0f, 1.0f) * 255, cg = std::clamp(cmd.color.g, 0.0f, 1.0f) * 255,
          cb = std::clamp(cmd.color.b, 0.0f, 1.0f) * 255;
    for (int y = y0; y < y1; ++y) {
        float dy = float(y) + 0.5f - cy;
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + std::max(x0, 0)) * 4];
        for (int x = x0; x < x1; ++x, d += 4) {
            float dx = float(x) + 0.5f - cx;
            float lx = dx * ca - dy * sa, ly = dx * sa + dy * ca;
            float cov = std::clamp(w * 0.5f - std::fabs(lx) + 0.5f, 0.0f, 1.0f) *
                        std::clamp(h * 0.5f - std::fabs(ly) + 0.5f, 0.0f, 1.0f);
            float a = opacity * cov;
            if (a <= 0) continue;
            blend(d, cr * a, cg * a, cb * a, a * 255);
        }
    }
}

void HeadlessPlatform::fill_box(float fx0, float fy0, float fx1, float fy1, const Color& c) {
    float opacity = std::clamp(c.a, 0.0f, 1.0f);
    if (opacity <= 0) return;
    int x0 = std::max(0, int(std::floor(fx0))), x1 = std::min(frame_.width, int(std::ceil(fx1)));
    int y0 = std::max(0, int(std::floor(fy0))), y1 = std::min(frame_.height, int(std::ceil(fy1)));
    float cr = std::clamp(c.r, 0.0f, 1.0f) * 255, cg = std::clamp(c.g, 0.0f, 1.0f) * 255, cb = std::clamp(c.b, 0.0f, 1.0f) * 255;
    for (int y = y0; y < y1; ++y) {
        // Fractional edges get partial coverage so thin bars and slow slides stay smooth.
        float cov_y = std::min(fy1, float(y + 1)) - std::max(fy0, float(y));
        uint8_t* d = &frame_.rgba[(size_t(y) * frame_.width + x0) * 4];
        for (int x = x0; x < x1; ++x, d += 4) {
            float cov = cov_y * (std::min(fx1, float(x + 1)) - std::max(fx0, float(x)));
            float a = opacity * std::clamp(cov, 0.0f, 1.0f);
            blend(d, cr * a, cg * a, cb * a, a * 255);
        }
    }
}

const Image* HeadlessPlatform::text_image(std::string_view text, int px) {
    text_key_.assign(text);
    text_key_.push_back('\x1f');
    for (int v = px; v > 0; v /= 10) text_key_.push_back(char('0' + v % 10));
    auto it = text_cache_.find(text_key_);
    if (it == text_cache_.end()) it = text_cache_.emplace(text_key_, premultiplied(text_->render(text, px))).first;
    return it->second.empty() ? nullptr : &it->second;
}

void HeadlessPlatform::draw_text(const DrawCmd& cmd) {
    if (cmd.text.empty()) return;
    int px = std::max(1, int(std::lround(cmd.text_px * scale_)));
    float cx = cmd.center.x * scale_, cy = cmd.center.y * scale_;
    float opacity = std::clamp(cmd.color.a, 0.0f, 1.0f);
    if (!text_) {
        // No font: one block per character, enough to see where text sits and how long it is.
        size_t n = utf8_length(cmd.text);
        float advance = 0.55f * px, width = advance * float(n);
        float left = cmd.align < 0 ? cx : cmd.align > 0 ? cx - width : cx - width * 0.5f;
        Color c = cmd.color;
        c.a = opacity * 0.7f;
        size_t i = 0;
        for (size_t b = 0; b < cmd.text.size(); ++b) {
            unsigned char ch = static_cast<unsigned char>(cmd.text[b]);
            if ((ch & 0xC0) == 0x80) continue;
            if (ch != ' ') {
                float x = left + advance * float(i);
                fill_box(x + 0.08f * px, cy - 0.33f * px, x + 0.47f * px, cy + 0.33f * px, c);
            }
            ++i;
        }
        return;
    }
    const Image* img = text_image(cmd.text, px);
    if (!img) return;
    int left = int(std::lround(cmd.align < 0 ? cx : cmd.align > 0 ? cx - img->width : cx - img->width * 0.5f));
    int top = int(std::lround(cy - img->height * 0.5f));
    float tr = std::clamp(cmd.color.r, 0.0f, 1.0f) * opacity, tg = std::clamp(cmd.color.g, 0.0f, 1.0f) * opacity,
          tb = std::clamp(cmd.color.b, 0.0f, 1.0f) * opacity;
    for (int y = std::max(0, -top); y < img->height && top + y < frame_.height; ++y) {
        int x0 = std::max(0, -left), x1 = std::min(img->width, frame_.width - left);
        const uint8_t* s = &img->rgba[(size_t(y) * img->width + x0) * 4];
        uint8_t* d = &frame_.rgba[(size_t(top + y) * frame_.width + left + x0) * 4];
        for (int x = x0; x < x1; ++x, s += 4, d += 4) {
            if (s[3] == 0) continue;
            blend(d, s[0] * tr, s[1] * tg, s[2] * tb, s[3] * opacity);
        }
    }
}

bool HeadlessPlatform::screenshot(const std::string& png_path) {
    // Stored premultiplied; PNG wants straight alpha.
    std::vector<uint8_t> straight = frame_.rgba;
    for (size_t i = 0; i < straight.size(); i += 4) {
        unsigned a = straight[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) straight[i + c] = a ? uint8_t(std::min(255u, (straight[i + c] * 255 + a / 2) / a)) : 0;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(frame_.width);
    img.height = png_uint_32(frame_.height);
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, png_path.c_str(), 0, straight.data(), frame_.width * 4, nullptr)) {
        std::cerr << "screenshot: cannot write " << png_path << ": " << img.message << "\n";
        png_image_free(&img);
        return false;
    }
    return true;
}

}  // namespace engine
