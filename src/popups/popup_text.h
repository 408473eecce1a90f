#pragma once
// The D3DX objects the popups are drawn with, and the drawing of one popup's
// outlined text through them.
//
// One font for pedestrian popups, one for vehicle popups (same face and
// weight, their own heights) and one sprite that batches all popup text of a
// frame. They are created on the first popup pass that has something to show
// and re-created whenever the device or a font setting changes; nothing else
// releases them, not even unloading.
#include <cstdint>
#include <string>

#include "platform/d3d.h"

namespace lumora {

// What the three objects were last created with.
struct PopupFontParams {
    IDirect3DDevice9* device = nullptr;  // compared by identity
    std::string faceName;                // the FontName setting, compared exactly
    std::int32_t fontSize = 0;           // DamagePopup FontSize
    std::int32_t vehicleFontSize = 0;    // VehiclePopup FontSize
    bool bold = false;
};

// A popup font with what its check showed: whether its outline copies may be
// drawn by replaying one layout's glyph draws (popups/glyph_replay.h).
struct CheckedFont {
    ID3DXFont* font = nullptr;  // null or holding one reference of ours
    // False while the font is absent or unasked, and from the first recording
    // of it that can't be replayed; a font that never passed draws every
    // copy with DrawTextA.
    bool replays = false;
};

extern CheckedFont PopupFont;
extern CheckedFont VehiclePopupFont;
extern ID3DXSprite* PopupSprite;  // null or holding one reference of ours
extern PopupFontParams PopupFontKey;

// True from the frame the three objects were told of a device loss until
// they were told of the reset or were re-created.
extern bool PopupObjectsLost;

// Makes the fonts and the sprite match the device and the font settings.
// When they don't (or one is missing), releases whatever exists and creates
// all three again; a creation that fails leaves its object null, so the next
// call tries again. Once all three exist, the new fonts are asked whether
// their glyph draws can be replayed (CheckGlyphReplay): the asking lays text
// out, which may reach the screen through a font that ignores our sprite,
// and while one object is missing the pass may draw nothing. Does nothing
// without a device.
void EnsurePopupFonts(IDirect3DDevice9* device);

// Whether both fonts and the sprite exist: a popup pass draws only then.
bool AllPopupObjects();

// The device is lost, or lost and not yet reset: tells each of the three
// objects that exists OnLostDevice, so that their device resources go and the
// game's Reset can succeed. Told once per loss; without objects there is
// nothing to tell.
void ReleasePopupDeviceResources();

// The device answers D3D_OK again: objects that were told of a loss on this
// device are told OnResetDevice and may draw again. Objects of another device
// are left lost: the next popup pass replaces them with objects of this one.
void RestorePopupDeviceResources(IDirect3DDevice9* device);

// True while objects made on device were told of a loss and not of the reset
// yet: nothing may be drawn through them.
bool PopupObjectsAwaitReset(IDirect3DDevice9* device);

// Draws text centred on (x, y), scaled by scale, with an outline of
// (2 outlineSize + 1)^2 - 1 shifted copies underneath when outlineSize > 0 and
// the outline colour's alpha byte is above 5. The box is estimated from the
// byte count and fontSize (the size setting, not a measured metric), not
// measured. Draws nothing without a font or a sprite; expects to be called
// between the sprite's Begin and End.
//
// Each copy is what DrawTextA draws in the box moved by its offset. With a
// font that passed its check and a text of the popup characters, the text is
// laid out once and its glyph draws replayed for every copy; the sprite gets
// the same draws in the same order. Otherwise every copy is a DrawTextA: for
// this text when its layout didn't keep textColor, and from then on for the
// font when the layout broke the check's other rules.
void DrawOutlinedText(ID3DXSprite* sprite, CheckedFont& font, const char* text, float x, float y,
                      float scale, D3DCOLOR textColor, D3DCOLOR outlineColor,
                      std::int32_t outlineSize, std::int32_t fontSize);

}  // namespace lumora
