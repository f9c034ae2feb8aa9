#pragma once
#include "engine/content/content_db.h"
#include "engine/render/draw_list.h"

/// The bullet storm the drawing benchmarks and the frame capture tool draw.
namespace bench {

inline constexpr int kStormSprites = 10000;
inline constexpr float kStormPixelsPerUnit = engine::kLogicalHeight / 18.0f;

/// The real content with its art rasterised at the logical density (loaded once).
engine::ContentDb& content();

/// 10,000 bullets as the engine hands them over: three kinds, each turned to its heading,
/// white, a few flashing like a hit target would.
engine::DrawList storm_list();

}  // namespace bench
