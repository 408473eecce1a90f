#pragma once
// World points to screen pixels, through the game's own projection routine,
// and the screen area the overlay places anything in. The health bar, the
// popups for a hit and the vehicle popups all stand on it; it draws nothing.
#include "base/common.h"

namespace lumora {

// Projects a world point through the game's own routine. Only when the game
// accepts the point are screenX and screenY written (render-target pixels,
// not bounded: each caller applies its own bounds); otherwise they keep what
// they held and the result is false.
bool WorldToScreen(const Vec3& world, float& screenX, float& screenY);

// The edge of the screen area where the overlay places anything, on both
// axes from 0: the bar takes projected points up to it, bounds included;
// vehicle popups only points strictly inside it.
inline constexpr float kMaxScreenCoord = 4096.0f;

}  // namespace lumora
