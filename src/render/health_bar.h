#pragma once
// The bar over the targeted pedestrian: a health row, an overheal row above it
// while health exceeds 100, and an armour row on top while there is armour.
// Each row is a border, a background and a fill whose width shows the value;
// 100 is a full row for health and armour alike.
#include <cstdint>

#include "platform/d3d.h"

namespace lumora {

// Draws all rows with the health row's inner rectangle ending OffsetY pixels
// above the screen point. Every rectangle takes alpha in place of its colour's
// own; the health fill blinks at or below BlinkThreshold. Expects the overlay
// render state and leaves restoring the device to the caller.
void DrawHealthBar(IDirect3DDevice9* device, float screenX, float screenY, float health,
                   float armour, std::uint8_t alpha);

// One row whose inner rectangle has its top-left corner at (left, top). The
// fill is skipped for a fraction of 0 (or NaN) and for a fillAlpha of 0.
void DrawBarRow(IDirect3DDevice9* device, float left, float top, float fraction, D3DCOLOR fillColor,
                std::uint8_t alpha, std::uint8_t fillAlpha);

// ColorHpHigh above 0.5, ColorHpMed above 0.25, else ColorHpLow.
D3DCOLOR HealthColorForFraction(float fraction);

}  // namespace lumora
