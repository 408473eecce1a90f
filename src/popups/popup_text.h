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

// Each either null or holding one reference of ours.
extern ID3DXFont* PopupFont;
extern ID3DXFont* VehiclePopupFont;
extern ID3DXSprite* PopupSprite;
extern PopupFontParams PopupFontKey;

// True from the frame the device was found lost, when the three objects were
// told so, until they were told of the reset or were re-created.
extern bool PopupObjectsLost;

// Makes the fonts and the sprite match the device and the font settings.
// When they don't (or one is missing), releases whatever exists and creates
// all three again; a creation that fails leaves its object null, so the next
// call tries again. Does nothing without a device.
void EnsurePopupFonts(IDirect3DDevice9* device);

// Keeps the three objects through a device loss, so that the game's Reset
// can succeed: while one of them exists, asks the device for its cooperative
// level once per call; on the first report of a lost (or not yet reset)
// device tells them OnLostDevice, and once the device is back tells them
// OnResetDevice. Gives true while nothing may be drawn through them. Called
// by the frame driver once per frame, before anything is drawn.
bool TrackDeviceLoss(IDirect3DDevice9* device);

// Draws text centred on (x, y), scaled by scale, with an outline of
// (2 outlineSize + 1)^2 - 1 shifted copies underneath when outlineSize > 0 and
// the outline colour's alpha byte is above 5. The box is estimated from the
// byte count and fontSize (the size setting, not a measured metric), not
// measured. Draws nothing without a font or a sprite; expects to be called
// between the sprite's Begin and End.
void DrawOutlinedText(ID3DXSprite* sprite, ID3DXFont* font, const char* text, float x, float y,
                      float scale, D3DCOLOR textColor, D3DCOLOR outlineColor,
                      std::int32_t outlineSize, std::int32_t fontSize);

}  // namespace lumora
