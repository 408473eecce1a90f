#pragma once
// The per-frame popup pass: ages, moves, scales, fades, draws and expires the
// popups of PopupList. The frame driver runs it inside its own state block,
// after SetupOverlayRenderState and after the frame's spawns.
#include "platform/d3d.h"

namespace lumora {

// frameMs is the frame time as the frame driver measured and bounded it (0..200).
void UpdateAndDrawPopups(IDirect3DDevice9* device, float frameMs);

}  // namespace lumora
