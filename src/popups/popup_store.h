#pragma once
// The live damage numbers and how a damage event becomes one. The frame driver
// (for the target) and the vehicle tracker spawn popups; the popup pass ages,
// draws and removes them. A popup keeps its colour, mode and random motion
// parameters for life; only its age advances.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d.h"

namespace lumora {

// How a popup moves; the AnimMode setting holds one of these as 0..5.
enum class AnimMode : std::int32_t { UP, UP_WOBBLE, ARC_LEFT, ARC_RIGHT, EXPLODE, RISING_FADE };

// Copied by value. Every field starts at zero, so the parameters of the modes
// a popup doesn't use stay 0.
struct Popup {
    float amount = 0.0f;  // health points shown, always > 0
    float x = 0.0f;       // anchor, screen pixels
    float y = 0.0f;       // anchor, already lifted by the DamagePopup OffsetY
    float age = 0.0f;     // ms, advanced by the popup pass
    float scale = 0.0f;   // the producer's distance factor
    D3DCOLOR color = 0;   // its alpha byte is replaced when drawn
    AnimMode mode = AnimMode::UP;
    bool vehicle = false;
    float dirX = 0.0f;        // EXPLODE: flight direction, sideways part
    float dirY = 0.0f;        // EXPLODE: upward part, never positive
    float wobbleFreq = 0.0f;  // UP_WOBBLE: radians per ms
    float wobbleAmp = 0.0f;   // UP_WOBBLE: pixels
    float arcDir = 0.0f;      // ARC_LEFT -1, ARC_RIGHT +1

    bool operator==(const Popup&) const = default;
};

// Every live popup, oldest first. Grows by SpawnPopup only; the popup pass is
// the only way out. Room for kPopupListCapacity popups is reserved when the
// plug-in loads, so spawns allocate nothing while fewer are alive.
inline constexpr std::size_t kPopupListCapacity = 256;
extern std::vector<Popup> PopupList;

// Appends a popup for a hit of amount at the screen point, unless the
// DamagePopup feature is off or amount isn't positive. Vehicle popups take the
// VehiclePopup Color, kills the KillColor, other hits PopupColorForDamage.
// Draws the mode's random parameters from rand(): two draws for UP_WOBBLE,
// one for EXPLODE, none for the other modes.
void SpawnPopup(float amount, float screenX, float screenY, float distanceScale, bool kill,
                bool vehicle);

// The size factor of a popup seen from distance metres away:
// 1 - (distance / maxDist) * 0.5 within minScale..maxScale while the
// DamagePopup DistanceScale is on, else 1. The target's popups and the
// vehicles' differ only in their bounds and their MaxDist.
float PopupDistanceScale(float distance, float maxDist, float minScale, float maxScale);

// The colour of a pedestrian hit that isn't a kill: the first threshold whose
// MaxDamage is at least amount (the list is ascending), the last one when all
// are below, or the plain Color when thresholds are off or the list is empty.
D3DCOLOR PopupColorForDamage(float amount);

}  // namespace lumora
