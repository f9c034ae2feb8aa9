#pragma once

namespace engine {

/// Reads a plain decimal number ("-12", "0.35", "25e-2") at the start of `text` when one
/// double operation gives it exactly: at most 19 digits that make at most 2^53, scaled by a
/// power of ten up to 10^22, both of which a double holds exactly, so the one rounding is
/// the correct one. Sets `value` and `end` (just past the number) and returns true; returns
/// false, touching nothing, for anything else (more digits, a far exponent, hex, infinity,
/// leading space), which needs the full conversion.
bool read_decimal_exactly(const char* text, double& value, const char*& end);

}  // namespace engine
