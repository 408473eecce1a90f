#pragma once
// A float as text in fixed notation, the same in every locale. The settings
// reader writes its float defaults this way and the popups print their
// numbers this way; printf would take the decimal point from the C locale,
// which another module of the game's process may have set to a comma.
#include <cstdint>

namespace lumora {

// The most digits WriteFixed writes after the point.
inline constexpr std::int32_t kMaxFixedDecimals = 9;

// Writes value into [first, last) with decimals digits after the point
// (0..kMaxFixedDecimals; no point for 0), as printf's "%.*f" does in the "C"
// locale: the float's exact value rounded to the nearest, ties to even, a '-'
// before any value with its sign bit set (-0 and NaNs included), "inf" and
// "nan" for the non-numbers. Gives the end of the text, or nullptr when it
// doesn't fit or decimals is out of range; no terminator is written.
char* WriteFixed(char* first, char* last, float value, std::int32_t decimals);

}  // namespace lumora
