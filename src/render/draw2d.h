#pragma once
// Projection of world points to the screen and flat, untextured 2D drawing on
// the game's device: the ground the health bar and the popups stand on.
//
// An overlay pass goes: capture the device state, SetupOverlayRenderState,
// draw (FillRect, or the popups' text), put the device state back.
#include <cstddef>

#include "base/common.h"
#include "platform/d3d.h"

namespace lumora {

// A pre-transformed vertex: screen pixels, origin top-left, y down.
struct ScreenVertex {
    float x;
    float y;
    float z;    // always 0
    float rhw;  // always 1
    D3DCOLOR diffuse;
};
static_assert(sizeof(ScreenVertex) == 20, "DrawPrimitiveUP is given a stride of 20");
static_assert(offsetof(ScreenVertex, diffuse) == 16, "XYZRHW comes before DIFFUSE");

inline constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Projects a world point through the game's own routine. Only when the game
// accepts the point are screenX and screenY written (render-target pixels,
// not bounded: each caller applies its own bounds); otherwise they keep what
// they held and the result is false.
bool WorldToScreen(const Vec3& world, float& screenX, float& screenY);

// The edge of the screen area where the overlay places anything, on both
// axes from 0: the bar takes projected points up to it, bounds included;
// vehicle popups only points strictly inside it.
inline constexpr float kMaxScreenCoord = 4096.0f;

// Puts the device into one fixed state: no depth, no culling, no textures or
// shaders, colour and alpha from the vertex diffuse, blended by source alpha.
// Everything else (fog, alpha test, viewport, ...) stays as the game left it.
void SetupOverlayRenderState(IDirect3DDevice9* device);

// One solid rectangle with its top-left corner at (x, y), unsnapped. A
// negative size draws the mirrored rectangle, since culling is off.
void FillRect(IDirect3DDevice9* device, float x, float y, float width, float height,
              D3DCOLOR color);

}  // namespace lumora
