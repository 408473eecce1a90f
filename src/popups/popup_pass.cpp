#include "popups/popup_pass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "base/fixed_text.h"
#include "popups/popup_text.h"
#include "settings/settings.h"

namespace lumora {
namespace {

// Popups whose alpha byte comes out below this are not drawn in that frame.
constexpr std::uint8_t kMinDrawnAlpha = 4;
// Text of the longest number fits, and anything longer is cut, not spilled.
constexpr std::size_t kTextBufferSize = 32;
// Whole numbers in [-2^31, 2^31) are printed through an int.
constexpr float kIntLimit = 2147483648.0f;

// 1 until the life fraction t reaches holdUntil, then (1 - t) / fadeSpan.
float HoldThenFade(float t, float holdUntil, float fadeSpan) {
    return t < holdUntil ? 1.0f : (1.0f - t) / fadeSpan;
}

// The byte the text and its outline are drawn with. A vehicle popup fades
// from its VehiclePopup Color's alpha, a pedestrian popup from full. An
// opacity that is not a number counts as 0 (it comes from a DurationMs of 0,
// where the life fraction is 0 / 0), so only a value within 0..255 is ever
// converted to an integer.
std::uint8_t OpacityByte(float alpha01, bool vehicle) {
    float alpha = std::isnan(alpha01) ? 0.0f : Clamp(alpha01, 0.0f, 1.0f);
    if (vehicle) {
        const auto colorAlpha = static_cast<float>((VehiclePopupSettings.Color >> 24) & 0xFFu);
        alpha = colorAlpha / 255.0f * alpha;
    }
    return static_cast<std::uint8_t>(Clamp(alpha * 255.0f, 0.0f, 255.0f));
}

void DrawPopup(const Popup& popup) {
    const DamagePopupConfig& s = DamagePopupSettings;
    const PopupPose pose = PopupMotion(popup);
    const std::uint8_t a8 = OpacityByte(pose.alpha01, popup.vehicle);
    if (a8 < kMinDrawnAlpha) {
        return;
    }
    const float drawScale = PopupScaleAt(popup.age) * popup.scale;
    char buf[kTextBufferSize];
    FormatPopupAmount(popup.amount, buf, sizeof buf);
    // The text and its outline fade together; the alpha bytes of the colours
    // themselves play no part.
    const D3DCOLOR textColor = ColorWithAlpha(popup.color, a8);
    const D3DCOLOR outlineColor = ColorWithAlpha(s.OutlineColor, a8);
    CheckedFont& font = popup.vehicle ? VehiclePopupFont : PopupFont;
    const std::int32_t fontSize = popup.vehicle ? VehiclePopupSettings.FontSize : s.FontSize;
    DrawOutlinedText(PopupSprite, font, buf, pose.cx, pose.cy, drawScale, textColor, outlineColor,
                     s.OutlineSize, fontSize);
}

}  // namespace

bool IsPopupExpired(const Popup& popup) {
    // Written so that a NaN DurationMs expires the popup too.
    return !(popup.age < DamagePopupSettings.DurationMs);
}

float Smoothstep(float u) { return u * u * (3.0f - 2.0f * u); }

PopupPose PopupMotion(const Popup& popup) {
    const DamagePopupConfig& settings = DamagePopupSettings;
    const float age = popup.age;
    const float s = settings.FloatSpeed;
    const float x = popup.x;
    const float y = popup.y;
    // A DurationMs of 0 makes this 0 / 0 on the first frame: NaN, which the
    // clamp passes on and the caller treats as invisible.
    const float t = Clamp(age / settings.DurationMs, 0.0f, 1.0f);

    // Every mode sets the pose; a mode outside them shows nothing where it was born.
    PopupPose pose{x, y, 0.0f};
    switch (popup.mode) {
        case AnimMode::UP:
            pose = {x, y - age * s, HoldThenFade(t, 0.7f, 0.3f)};
            break;
        case AnimMode::UP_WOBBLE:
            pose = {std::sin(age * popup.wobbleFreq) * popup.wobbleAmp + x, y - age * s,
                    HoldThenFade(t, 0.7f, 0.3f)};
            break;
        case AnimMode::ARC_LEFT:
        case AnimMode::ARC_RIGHT:
            pose = {popup.arcDir * age * s * 1.3f + x, y - age * s * 1.6f + 0.0002f * age * age,
                    HoldThenFade(t, 0.6f, 0.4f)};
            break;
        case AnimMode::EXPLODE:
            pose = {popup.dirX * age * s * 2.8f + x,
                    popup.dirY * age * s * 2.8f + y + 0.00035f * age * age,
                    HoldThenFade(t, 0.45f, 0.55f)};
            break;
        case AnimMode::RISING_FADE:
            pose = {x, y - age * s * 3.0f, 1.0f - t};
            break;
    }
    if (t >= 1.0f) {
        pose.alpha01 = 0.0f;
    }
    return pose;
}

float PopupScaleAt(float age) {
    const DamagePopupConfig& s = DamagePopupSettings;
    const float d = s.DurationMs;
    const float inEnd = s.PopupScaleIn * d;
    const float outStart = (1.0f - s.PopupScaleOut) * d;
    if (age <= inEnd && inEnd > 0.0f) {
        return Smoothstep(age / inEnd) * (1.0f - s.PopupScaleStartSize) + s.PopupScaleStartSize;
    }
    if (age <= outStart || inEnd >= outStart) {
        return 1.0f;
    }
    // With PopupScaleOut 0 the window is empty and this is x / 0: +inf,
    // clamped to 1, past the end of the life only.
    const float u = Clamp((age - outStart) / (d - outStart), 0.0f, 1.0f);
    return 1.0f - Smoothstep(u) * (1.0f - s.PopupScaleEndSize);
}

void FormatPopupAmount(float amount, char* buf, std::size_t size) {
    if (size == 0) {
        return;
    }
    // Neither WriteFixed nor to_chars looks at the C locale, as printf does:
    // another module of the process that sets a decimal comma doesn't turn
    // -30.5 into -30,5. "-" and the largest float in fixed notation with one
    // decimal fit.
    char text[48] = {'-'};
    char* const first = text + 1;
    char* const last = text + sizeof text;
    const float v = std::round(amount * 10.0f) / 10.0f;
    char* end = nullptr;
    if (v != std::floor(v)) {
        end = WriteFixed(first, last, v, 1);
    } else if (v >= -kIntLimit && v < kIntLimit) {
        const std::to_chars_result written = std::to_chars(first, last, static_cast<int>(v));
        end = written.ec == std::errc{} ? written.ptr : nullptr;
    } else {
        // Too large for an int, or infinite: never converted, printed as is.
        end = WriteFixed(first, last, v, 0);
    }
    if (end == nullptr) {
        end = first;  // cannot happen with this buffer; shows "-" if it ever did
    }
    const std::size_t length = std::min(static_cast<std::size_t>(end - text), size - 1);
    std::memcpy(buf, text, length);
    buf[length] = '\0';
}

void UpdateAndDrawPopups(IDirect3DDevice9* device, float frameMs) {
    if (!DamagePopupSettings.Enabled || PopupList.empty()) {
        return;
    }
    EnsurePopupFonts(device);
    if (!AllPopupObjects()) {
        return;
    }
    // One stable sweep in place: the ages seen are the previous pass's, so a
    // popup is still computed (invisible) in the pass its age reaches the
    // end, and removed in the next.
    std::erase_if(PopupList, IsPopupExpired);

    PopupSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
    for (Popup& popup : PopupList) {
        popup.age += frameMs;
        DrawPopup(popup);
    }
    PopupSprite->End();
}

}  // namespace lumora
