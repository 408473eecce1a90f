#pragma once
// The per-frame popup pass: ages, moves, scales, fades, draws and expires the
// popups of PopupList. The frame driver runs it inside its own state block,
// after SetupOverlayRenderState and after the frame's spawns.
#include <cstddef>

#include "platform/d3d.h"
#include "popups/popup_store.h"

namespace lumora {

// frameMs is the frame time as the frame driver measured and bounded it
// (0..200). Without its fonts and sprite the pass changes nothing: no popup
// ages, expires or is drawn. Otherwise it first removes the popups whose age
// had reached DurationMs by the previous pass (keeping the others' order),
// then ages and draws the rest, oldest first, in one sprite batch. Allocates
// nothing.
void UpdateAndDrawPopups(IDirect3DDevice9* device, float frameMs);

// True once the popup's age has reached DurationMs. A DurationMs that is not
// a number expires every popup: none of them could ever be drawn.
bool IsPopupExpired(const Popup& popup);

// Where a popup is drawn and how opaque, at its current age.
struct PopupPose {
    float cx = 0.0f;
    float cy = 0.0f;
    float alpha01 = 0.0f;  // not clamped; NaN at age 0 with a DurationMs of 0 (0 / 0)
};

// The popup's position and opacity by its AnimMode, from its anchor, age and
// random parameters, the DamagePopup DurationMs and FloatSpeed.
PopupPose PopupMotion(const Popup& popup);

// The size factor at age: grows from PopupScaleStartSize to 1 over the first
// PopupScaleIn of the life, holds 1, and shrinks to PopupScaleEndSize over
// the last PopupScaleOut of it. When the two windows meet or overlap there
// is no shrinking.
float PopupScaleAt(float age);

// u * u * (3 - 2 * u).
float Smoothstep(float u);

// The number a popup shows for amount, rounded to tenths (halves away from
// zero), into buf: "-12", "-12.5". Cut to fit size bytes, terminator
// included. A whole number too large for a 32-bit integer, or infinity, is
// printed from the float ("-inf").
void FormatPopupAmount(float amount, char* buf, std::size_t size);

}  // namespace lumora
