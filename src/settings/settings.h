#pragma once
// The tunable behaviour of the overlay: three groups, one per section of the
// settings file, each field named after its key. Every field has a compiled-in
// default so the overlay works without a settings file; LoadSettings replaces
// them once at start-up and nothing writes them afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d.h"
#include "settings/settings_file.h"

namespace lumora {

// [HealthBar]: the bar over the targeted pedestrian.
struct HealthBarConfig {
    bool Enabled = true;
    float BarWidth = 60.0f;        // px
    float BarHeight = 7.0f;        // px, one row
    float Border = 2.0f;           // px, on every side of a row
    float BarGap = 3.0f;           // px, between stacked rows' borders
    float OffsetX = 0.0f;          // px
    float OffsetY = 16.0f;         // px, lift above the projected head point
    float HeadZ = 1.15f;           // m, added to the target's position
    float MaxDist = 50.0f;         // m
    float FadeStart = 35.0f;       // m
    float BlinkThreshold = 25.0f;  // HP
    std::int32_t BlinkPeriodMs = 400;
    D3DCOLOR ColorBorder = 0xFF000000;
    D3DCOLOR ColorBackground = 0xB4141414;
    D3DCOLOR ColorHpHigh = 0xFF23B923;
    D3DCOLOR ColorHpMed = 0xFFDCB900;
    D3DCOLOR ColorHpLow = 0xFFC8190A;
    D3DCOLOR ColorOverheal = 0xFFFFFFFF;
    D3DCOLOR ColorArmor = 0xFFC8DCFF;

    bool operator==(const HealthBarConfig&) const = default;
};

// One entry of the damage colour list: hits up to MaxDamage take Color.
struct ColorThreshold {
    float MaxDamage = 0.0f;
    D3DCOLOR Color = 0;

    bool operator==(const ColorThreshold&) const = default;
};

// The thickest outline: its copies reach this far from the text on each axis.
inline constexpr std::int32_t kMaxOutlineSize = 4;

// [DamagePopup]: the numbers rising from the target.
struct DamagePopupConfig {
    bool Enabled = true;
    std::string FontName = "Arial Black";
    std::int32_t FontSize = 18;
    bool Bold = true;
    D3DCOLOR Color = 0xFFFF3232;
    D3DCOLOR OutlineColor = 0xDC000000;
    std::int32_t OutlineSize = 2;  // 0 none .. kMaxOutlineSize very thick
    float FloatSpeed = 0.35f;      // px per ms
    float DurationMs = 1200.0f;    // the Duration key is in seconds
    float OffsetY = 0.0f;          // px
    bool DistanceScale = true;
    std::int32_t AnimMode = 1;  // 0 UP .. 5 RISING_FADE, default UP_WOBBLE
    float PopupScaleIn = 0.12f;
    float PopupScaleOut = 0.55f;
    float PopupScaleStartSize = 0.35f;
    float PopupScaleEndSize = 0.55f;
    bool UseColorThresholds = false;
    std::vector<ColorThreshold> DamageColorThresholds;  // ascending MaxDamage
    D3DCOLOR KillColor = 0xFFFF1414;

    bool operator==(const DamagePopupConfig&) const = default;
};

// [VehiclePopup]: the smaller numbers over damaged vehicles.
struct VehiclePopupConfig {
    bool Enabled = true;
    D3DCOLOR Color = 0xDCC8C8C8;
    std::int32_t FontSize = 13;
    float MinDamage = 1.0f;  // HP
    float MaxDist = 40.0f;   // m

    bool operator==(const VehiclePopupConfig&) const = default;
};

extern HealthBarConfig HealthBarSettings;
extern DamagePopupConfig DamagePopupSettings;
extern VehiclePopupConfig VehiclePopupSettings;

// Reads every key of the settings file at path into the three groups, keeping
// the compiled-in default for whatever is missing or unreadable, and bounds the
// few keys that have bounds. Never fails and never reports.
void LoadSettings(const std::string& path);

// --- Explaining a load -------------------------------------------------------
// A tool that explains a settings file hands the loader an observer, which
// hears what became of every key and of every entry of the colour list. The
// plug-in hands none, and the loader then does what it would do without one.

enum class SettingType { Bool, Int, Float, Color, String, ColorList };

enum class SettingOrigin {
    File,        // the file's value, as written
    Missing,     // no entry for the key: the default
    Unreadable,  // the text is no value of the key's type (or a NaN its bound refuses): the default
    Clamped,     // read from the file, then bounded
    FallbackColor,  // a colour whose text is empty or can't be read: the fallback
};

// One key, after the loader stored it. The views live until onKey returns.
struct SettingRead {
    std::string_view section;
    std::string_view key;
    SettingType type = SettingType::Int;
    SettingOrigin origin = SettingOrigin::File;
    std::string_view text;     // the entry's value text; empty when Missing
    std::size_t textRead = 0;  // numbers and colours: how much of text the conversion read
    double read = 0.0;         // Bool, Int, Float: the number read, before bounds
    double used = 0.0;         // Bool, Int, Float: the number stored (Duration in seconds)
    D3DCOLOR color = 0;        // Color: the colour stored
    std::string_view stored;   // String: the text stored
    bool bounded = false;      // Int, Float: whether lo and hi bound the key
    double lo = 0.0;
    double hi = 0.0;
};

enum class ThresholdVerdict {
    Kept,
    Empty,            // nothing between two '|': skipped
    NoColon,          // no ':' between the bound and the colour: skipped
    BoundUnreadable,  // no number before the ':': skipped
    BoundNaN,         // the bound is NaN, which has no place in the order: skipped
    ColorUnreadable,  // fewer than four numbers after the ':': skipped
};

// One entry of the colour list, in the order of the text.
struct ThresholdRead {
    std::string_view entry;  // trimmed
    ThresholdVerdict verdict = ThresholdVerdict::Kept;
    ColorThreshold kept;          // Kept: the entry added to the list
    std::string_view afterBound;  // read entries: what followed the bound's number, up to ':'
    std::string_view afterColor;  // Kept: what followed the colour's fourth number
};

struct SettingsObserver {
    void (*onKey)(void* context, const SettingRead& read);
    void (*onThreshold)(void* context, const ThresholdRead& entry);
    void* context;
};

// What LoadSettings does, from any source into any three records. A colour
// that can't be read keeps the record's current value, so records start from
// their defaults. The keys are read section by section, in the order of the
// default file.
void LoadSettingsFrom(const IniSource& source, HealthBarConfig& healthBar,
                      DamagePopupConfig& damagePopup, VehiclePopupConfig& vehiclePopup,
                      const SettingsObserver* observer = nullptr);

// Empties list, fills it from "bound:A,R,G,B | bound:A,R,G,B ..." and sorts it
// by ascending bound. Entries that can't be read are skipped, and so are
// bounds that are not a number, which would break the ordering.
void ParseColorThresholds(std::string_view text, std::vector<ColorThreshold>& list,
                          const SettingsObserver* observer = nullptr);

}  // namespace lumora
