#include "popups/popup_text.h"

#include <algorithm>
#include <cstring>

#include "base/common.h"
#include "base/static_init.h"
#include "popups/glyph_replay.h"
#include "settings/settings.h"

namespace lumora {

constinit CheckedFont PopupFont;
constinit CheckedFont VehiclePopupFont;
constinit ID3DXSprite* PopupSprite = nullptr;
LUMORA_STATIC_INIT(kInitPopupFontKey) PopupFontParams PopupFontKey;
constinit bool PopupObjectsLost = false;

namespace {

// The comparison build (make asi-prescribed) draws every outline copy with
// DrawTextA whatever its fonts showed; it asks them all the same, so that
// both builds' fonts hold the same glyphs in the same places.
#if defined(LUMORA_PRESCRIBED_TEXT)
constexpr bool kReplayGlyphs = false;
#else
constexpr bool kReplayGlyphs = true;
#endif

// The text box is estimated at this fraction of the size setting per byte,
// with this much room around it.
constexpr float kCharWidthPerSize = 0.6f;
constexpr std::int32_t kBoxExtraWidth = 8;
constexpr std::int32_t kBoxExtraHeight = 6;
// No text box is estimated larger than this on either axis. The DamagePopup
// FontSize has no bound in the settings file, so without this an absurd size
// would overflow the integer box arithmetic; anything a screen can show is
// far below it.
constexpr std::int64_t kMaxBoxExtent = std::int64_t{1} << 24;
// An outline whose alpha byte is at most this is too faint to be worth its
// extra copies.
constexpr std::uint32_t kMaxInvisibleOutlineAlpha = 5;

bool AnyPopupObject() {
    return PopupFont.font != nullptr || VehiclePopupFont.font != nullptr || PopupSprite != nullptr;
}

bool PopupFontsUpToDate(IDirect3DDevice9* device) {
    const PopupFontParams& key = PopupFontKey;
    return AllPopupObjects() && key.device == device &&
           key.faceName == DamagePopupSettings.FontName &&
           key.fontSize == DamagePopupSettings.FontSize &&
           key.vehicleFontSize == VehiclePopupSettings.FontSize &&
           key.bold == DamagePopupSettings.Bold;
}

// Calls notify on each of the three objects that exists.
template <typename Notify>
void NotifyPopupObjects(const Notify& notify) {
    if (PopupFont.font != nullptr) {
        notify(PopupFont.font);
    }
    if (VehiclePopupFont.font != nullptr) {
        notify(VehiclePopupFont.font);
    }
    if (PopupSprite != nullptr) {
        notify(PopupSprite);
    }
}

template <typename T>
void ReleaseIfPresent(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

void ReleaseFont(CheckedFont& checked) {
    ReleaseIfPresent(checked.font);
    checked.replays = false;
}

// Both fonts share the face and the weight; only their heights differ. Not
// asked yet: that waits for the sprite.
CheckedFont CreatePopupFont(IDirect3DDevice9* device, std::int32_t height) {
    const DamagePopupConfig& s = DamagePopupSettings;
    ID3DXFont* font = nullptr;
    const HRESULT hr = D3DXCreateFontA(device, height, 0, s.Bold ? FW_BOLD : FW_NORMAL, 1, FALSE,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, s.FontName.c_str(), &font);
    // A failed creation leaves the font absent, whatever it wrote.
    return CheckedFont{FAILED(hr) ? nullptr : font, false};
}

ID3DXSprite* CreatePopupSprite(IDirect3DDevice9* device) {
    ID3DXSprite* sprite = nullptr;
    const HRESULT hr = D3DXCreateSprite(device, &sprite);
    return FAILED(hr) ? nullptr : sprite;
}

struct TextBox {
    std::int32_t w;
    std::int32_t h;
};

// The box of text at the size setting fontSize, without measuring: the byte
// count times the size, formed in integers, then taken to single precision,
// times 0.6 and truncated toward zero, plus 8; and the size plus 6. "-12" at
// size 18 gives 40 by 24.
TextBox EstimateTextBox(const char* text, std::int32_t fontSize) {
    const std::int64_t product = static_cast<std::int64_t>(std::strlen(text)) * fontSize;
    const float bound = static_cast<float>(kMaxBoxExtent);
    const float width = Clamp(static_cast<float>(product) * kCharWidthPerSize, -bound, bound);
    const std::int64_t height = std::clamp<std::int64_t>(fontSize, -kMaxBoxExtent, kMaxBoxExtent);
    return {static_cast<std::int32_t>(width) + kBoxExtraWidth,
            static_cast<std::int32_t>(height) + kBoxExtraHeight};
}

// Scales text space by scale and moves the box's centre to (x, y). All 16
// elements are given: the Windows D3DXMATRIX default constructor leaves them
// uninitialised.
D3DXMATRIX CentringTransform(const TextBox& box, float x, float y, float scale) {
    const float dx = x - static_cast<float>(box.w) * 0.5f * scale;
    const float dy = y - static_cast<float>(box.h) * 0.5f * scale;
    // clang-format off
    return D3DXMATRIX{scale, 0.0f,  0.0f, 0.0f,
                      0.0f,  scale, 0.0f, 0.0f,
                      0.0f,  0.0f,  1.0f, 0.0f,
                      dx,    dy,    0.0f, 1.0f};
    // clang-format on
}

// The box shifted by (ox, oy) in text space.
RECT CopyRect(const TextBox& box, std::int32_t ox, std::int32_t oy) {
    RECT rect;
    rect.left = ox;
    rect.top = oy;
    rect.right = ox + box.w;
    rect.bottom = oy + box.h;
    return rect;
}

// One copy of the text in the box shifted by (ox, oy). No format flag
// centres it: it starts at the box's left edge.
void DrawTextCopy(ID3DXSprite* sprite, ID3DXFont* font, const char* text, const TextBox& box,
                  std::int32_t ox, std::int32_t oy, D3DCOLOR color) {
    RECT rect = CopyRect(box, ox, oy);
    font->DrawTextA(sprite, text, -1, &rect, DT_NOCLIP, color);
}

// Calls copy(ox, oy) for every outline offset of size n: rows from the top,
// each from the left, the text's own place left out.
template <typename Copy>
void ForEachOutlineOffset(std::int32_t n, const Copy& copy) {
    for (std::int32_t oy = -n; oy <= n; ++oy) {
        for (std::int32_t ox = -n; ox <= n; ++ox) {
            if (ox != 0 || oy != 0) {
                copy(ox, oy);
            }
        }
    }
}

// The probe goes in the box a text of its length gets at the font's size.
void AskFont(CheckedFont& checked, ID3DXSprite* sprite, std::int32_t fontSize) {
    const TextBox probeBox = EstimateTextBox(kGlyphProbeText, fontSize);
    checked.replays =
        CheckGlyphReplay(checked.font, sprite, probeBox.w, probeBox.h) == GlyphReplayCheck::kPassed;
}

// One popup's glyph draws, laid out in the frame they are replayed in.
constinit GlyphRecording TextGlyphs;

// The outline copies and then the text, from one layout of the text in the
// box at (0, 0). False, with nothing drawn, when the layout can't stand for
// the copies: when it didn't keep the text's colour, for this text only;
// when it broke another of the check's rules, the font is not trusted again.
bool DrawReplayedCopies(ID3DXSprite* sprite, CheckedFont& font, const char* text,
                        const TextBox& box, std::int32_t n, D3DCOLOR textColor,
                        D3DCOLOR outlineColor) {
    if (!kReplayGlyphs || !font.replays || !IsProbedText(text)) {
        return false;
    }
    RecordGlyphs(font.font, sprite, text, CopyRect(box, 0, 0), textColor, TextGlyphs);
    if (!IsReplayable(TextGlyphs)) {
        ClearGlyphs(TextGlyphs);
        font.replays = false;
        return false;
    }
    if (!KeptColor(TextGlyphs, textColor)) {
        ClearGlyphs(TextGlyphs);
        return false;
    }
    ForEachOutlineOffset(n, [&](std::int32_t ox, std::int32_t oy) {
        ReplayGlyphs(sprite, TextGlyphs, ox, oy, outlineColor);
    });
    ReplayGlyphs(sprite, TextGlyphs, 0, 0, textColor);
    // The textures belong to the font: no recording outlives the text it
    // was made for.
    ClearGlyphs(TextGlyphs);
    return true;
}

}  // namespace

bool AllPopupObjects() {
    return PopupFont.font != nullptr && VehiclePopupFont.font != nullptr && PopupSprite != nullptr;
}

void EnsurePopupFonts(IDirect3DDevice9* device) {
    if (device == nullptr || PopupFontsUpToDate(device)) {
        return;
    }
    ReleaseFont(PopupFont);
    ReleaseFont(VehiclePopupFont);
    ReleaseIfPresent(PopupSprite);

    PopupFont = CreatePopupFont(device, DamagePopupSettings.FontSize);
    VehiclePopupFont = CreatePopupFont(device, VehiclePopupSettings.FontSize);
    PopupSprite = CreatePopupSprite(device);
    if (AllPopupObjects()) {
        AskFont(PopupFont, PopupSprite, DamagePopupSettings.FontSize);
        AskFont(VehiclePopupFont, PopupSprite, VehiclePopupSettings.FontSize);
    }

    PopupFontKey.device = device;
    PopupFontKey.faceName = DamagePopupSettings.FontName;
    PopupFontKey.fontSize = DamagePopupSettings.FontSize;
    PopupFontKey.vehicleFontSize = VehiclePopupSettings.FontSize;
    PopupFontKey.bold = DamagePopupSettings.Bold;
    // Objects fresh from their creation have nothing to be told of a loss
    // that came before them.
    PopupObjectsLost = false;
}

void ReleasePopupDeviceResources() {
    if (PopupObjectsLost || !AnyPopupObject()) {
        return;
    }
    NotifyPopupObjects([](auto* object) { object->OnLostDevice(); });
    PopupObjectsLost = true;
}

void RestorePopupDeviceResources(IDirect3DDevice9* device) {
    if (!PopupObjectsAwaitReset(device)) {
        return;
    }
    NotifyPopupObjects([](auto* object) { object->OnResetDevice(); });
    PopupObjectsLost = false;
}

bool PopupObjectsAwaitReset(IDirect3DDevice9* device) {
    return PopupObjectsLost && device != nullptr && device == PopupFontKey.device;
}

void DrawOutlinedText(ID3DXSprite* sprite, CheckedFont& font, const char* text, float x, float y,
                      float scale, D3DCOLOR textColor, D3DCOLOR outlineColor,
                      std::int32_t outlineSize, std::int32_t fontSize) {
    if (sprite == nullptr || font.font == nullptr || text == nullptr) {
        return;
    }
    const TextBox box = EstimateTextBox(text, fontSize);
    // Set once; it serves the outline and the main text alike, so outline
    // offsets grow and shrink with the scale on screen.
    const D3DXMATRIX transform = CentringTransform(box, x, y, scale);
    sprite->SetTransform(&transform);

    const std::int32_t n = outlineSize;
    const std::uint32_t outlineAlpha = (static_cast<std::uint32_t>(outlineColor) >> 24) & 0xFFu;
    const bool outlined = n > 0 && outlineAlpha > kMaxInvisibleOutlineAlpha;
    // Without an outline there is one copy: nothing to gain from a layout.
    if (outlined && DrawReplayedCopies(sprite, font, text, box, n, textColor, outlineColor)) {
        return;
    }
    if (outlined) {
        ForEachOutlineOffset(n, [&](std::int32_t ox, std::int32_t oy) {
            DrawTextCopy(sprite, font.font, text, box, ox, oy, outlineColor);
        });
    }
    // Last, so it lies on top of its outline.
    DrawTextCopy(sprite, font.font, text, box, 0, 0, textColor);
}

}  // namespace lumora
