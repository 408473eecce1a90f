#pragma once
// The overlay's one per-frame entry, run by FrameEvent after the game's call
// at 0x53E293 has returned.
#include <cstdint>

namespace lumora {

// The host time read on the previous frame that got past the device and
// player checks; 0 until then.
extern std::uint32_t prevTimeMs;

// The frame time in milliseconds from two host clock samples: 16 without a
// usable earlier sample (none yet, a clock that stood still or wrapped), and
// never more than 200.
float FrameTimeMs(std::uint32_t previousMs, std::uint32_t nowMs);

void OnFrame();

}  // namespace lumora
