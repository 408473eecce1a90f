/*
 * Turns a hit into a popup record and appends it to PopupList, the vector the popup pass then ages
 * and empties. SpawnPopup settles colour, mode and random motion at birth, so later settings
 * changes leave those fields alone. The distance factor is worked out separately by
 * PopupDistanceScale and handed in.
 */
#include "popups/popup_store.h"

#include <cmath>
#include <cstdlib>

#include "base/common.h"
#include "base/static_init.h"
#include "settings/settings.h"

namespace lumora {

namespace {

std::vector<Popup> ReservedPopupList() {
    std::vector<Popup> list;
    list.reserve(kPopupListCapacity);
    // Returned by move or elision, so the reserved capacity reaches PopupList; a copy need not
    // keep it.
    return list;
}

// The game's popups were tuned with this value, not a full-precision pi.
constexpr float kPi = 3.14159f;

// The random parameters of the popup's mode, one rand() call per draw.
void DrawMotionParameters(Popup& popup) {
    switch (popup.mode) {
        case AnimMode::UP_WOBBLE:
            // Gives 0.006 to 0.010, so one full sway takes about 1047 down to 628 ms.
            popup.wobbleFreq = static_cast<float>(std::rand() % 5) * 0.001f + 0.006f;
            popup.wobbleAmp = static_cast<float>(std::rand() % 12) + 5.0f;
            break;
        case AnimMode::ARC_LEFT:
            popup.arcDir = -1.0f;
            break;
        case AnimMode::ARC_RIGHT:
            popup.arcDir = 1.0f;
            break;
        case AnimMode::EXPLODE: {
            // 30 and 330 degrees give the same flight: dirX about 0.87, dirY -0.3.
            const float degrees = static_cast<float>(std::rand() % 360);
            const float angle = degrees * kPi / 180.0f;
            popup.dirX = std::cos(angle);
            // Always sideways or up the screen, the vertical part flattened.
            popup.dirY = -std::fabs(std::sin(angle)) * 0.6f;
            break;
        }
        case AnimMode::UP:
        case AnimMode::RISING_FADE:
            break;
    }
}

}  // namespace

LUMORA_STATIC_INIT(kInitPopupList) std::vector<Popup> PopupList = ReservedPopupList();

float PopupDistanceScale(float distance, float maxDist, float minScale, float maxScale) {
    if (!DamagePopupSettings.DistanceScale) {
        return 1.0f;
    }
    // Half of maxDist gives 0.75 and maxDist itself 0.5, before the bounds apply.
    return Clamp(1.0f - (distance / maxDist) * 0.5f, minScale, maxScale);
}

D3DCOLOR PopupColorForDamage(float amount) {
    const DamagePopupConfig& s = DamagePopupSettings;
    if (!s.UseColorThresholds || s.DamageColorThresholds.empty()) {
        return s.Color;
    }
    for (const ColorThreshold& threshold : s.DamageColorThresholds) {
        // The bound is inclusive: with limits 10 and 25, a hit of 10 takes the first colour, 10.5
        // the second, and 40 falls through to the last.
        if (threshold.MaxDamage >= amount) {
            return threshold.Color;
        }
    }
    return s.DamageColorThresholds.back().Color;
}

void SpawnPopup(float amount, float screenX, float screenY, float distanceScale, bool kill,
                bool vehicle) {
    const DamagePopupConfig& s = DamagePopupSettings;
    // Written so that a NaN amount is turned away too.
    if (!s.Enabled || !(amount > 0.0f)) {
        return;
    }
    Popup popup{};
    popup.amount = amount;
    popup.x = screenX;
    popup.y = screenY - s.OffsetY;
    popup.age = 0.0f;
    popup.scale = distanceScale;
    popup.vehicle = vehicle;
    // Tested before kill, so a destroyed vehicle keeps the vehicle colour.
    if (vehicle) {
        popup.color = VehiclePopupSettings.Color;
    } else if (kill) {
        popup.color = s.KillColor;
    } else {
        popup.color = PopupColorForDamage(amount);
    }
    popup.mode = static_cast<AnimMode>(s.AnimMode);
    // Needs mode set first, since it switches on it.
    DrawMotionParameters(popup);
    // May reallocate once the capacity is used up, so hold no reference into PopupList across a
    // spawn.
    PopupList.push_back(popup);
}

}  // namespace lumora
