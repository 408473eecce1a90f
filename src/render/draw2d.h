#pragma once
// Flat, untextured 2D drawing on the game's device: the ground the health bar
// and the popups stand on.
//
// An overlay pass goes: capture the device state, SetupOverlayRenderState,
// draw (FillRect, or the popups' text), put the device state back.
#include <cstddef>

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

// Puts the device into one fixed state: no depth, no culling, no textures or
// shaders, colour and alpha from the vertex diffuse, blended by source alpha.
// Everything else (fog, alpha test, viewport, ...) stays as the game left it.
void SetupOverlayRenderState(IDirect3DDevice9* device);

// One solid rectangle with its top-left corner at (x, y), unsnapped. A
// negative size draws the mirrored rectangle, since culling is off.
void FillRect(IDirect3DDevice9* device, float x, float y, float width, float height,
              D3DCOLOR color);

}  // namespace lumora
