#include "render/health_bar.h"

#include "base/common.h"
#include "game/host.h"
#include "render/draw2d.h"
#include "settings/settings.h"

namespace lumora {
namespace {

constexpr float kFullScale = 100.0f;

// The fill shows for one period and hides for the next, in step with the
// game's clock. A period of 0 or below gives nothing to divide by and, as the
// settings reader lets it through, simply means no blinking.
bool IsBlinkPhaseHidden(std::int32_t periodMs) {
    if (periodMs <= 0) {
        return false;
    }
    const std::uint32_t phase = GetHostTimeMs() / static_cast<std::uint32_t>(periodMs);
    return (phase & 1u) != 0;
}

}  // namespace

D3DCOLOR HealthColorForFraction(float fraction) {
    if (fraction > 0.5f) {
        return HealthBarSettings.ColorHpHigh;
    }
    if (fraction > 0.25f) {
        return HealthBarSettings.ColorHpMed;
    }
    return HealthBarSettings.ColorHpLow;
}

void DrawBarRow(IDirect3DDevice9* device, float left, float top, float fraction, D3DCOLOR fillColor,
                std::uint8_t alpha, std::uint8_t fillAlpha) {
    const HealthBarConfig& s = HealthBarSettings;
    // The border is the full outer rectangle; background and fill cover its middle.
    FillRect(device, left - s.Border, top - s.Border, s.Border * 2.0f + s.BarWidth,
             s.Border * 2.0f + s.BarHeight, ColorWithAlpha(s.ColorBorder, alpha));
    FillRect(device, left, top, s.BarWidth, s.BarHeight, ColorWithAlpha(s.ColorBackground, alpha));
    if (fraction > 0.0f && fillAlpha != 0) {
        FillRect(device, left, top, s.BarWidth * fraction, s.BarHeight,
                 ColorWithAlpha(fillColor, fillAlpha));
    }
}

void DrawHealthBar(IDirect3DDevice9* device, float screenX, float screenY, float health,
                   float armour, std::uint8_t alpha) {
    const HealthBarConfig& s = HealthBarSettings;
    const float left = (screenX - s.BarWidth * 0.5f) + s.OffsetX;
    const float top = (screenY - s.OffsetY) - s.BarHeight;

    std::uint8_t fillAlpha = alpha;
    if (health <= s.BlinkThreshold && IsBlinkPhaseHidden(s.BlinkPeriodMs)) {
        fillAlpha = 0;
    }
    const float fraction = Clamp(health, 0.0f, kFullScale) / kFullScale;
    DrawBarRow(device, left, top, fraction, HealthColorForFraction(fraction), alpha, fillAlpha);

    // Further rows stack upward, each one border-to-border gap above the last.
    const float step = (s.Border * 2.0f + s.BarHeight) + s.BarGap;
    float rowTop = top;
    if (health > kFullScale) {
        rowTop = rowTop - step;
        DrawBarRow(device, left, rowTop, Clamp((health - kFullScale) / kFullScale, 0.0f, 1.0f),
                   s.ColorOverheal, alpha, alpha);
    }
    if (armour > 0.0f) {
        rowTop = rowTop - step;
        DrawBarRow(device, left, rowTop, Clamp(armour / kFullScale, 0.0f, 1.0f), s.ColorArmor,
                   alpha, alpha);
    }
}

}  // namespace lumora
