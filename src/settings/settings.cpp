#include "settings/settings.h"

#include <algorithm>
#include <cmath>

#include "core/common.h"
#include "core/static_init.h"
#include "settings/settings_file.h"

namespace lumora {

HealthBarConfig HealthBarSettings;
// Owns a string and a list, so it is built during static initialisation, ahead
// of the start-up that loads it.
LUMORA_STATIC_INIT(kInitPopupSettings) DamagePopupConfig DamagePopupSettings;
VehiclePopupConfig VehiclePopupSettings;

namespace {

constexpr float kDefaultDurationSeconds = 1.2f;

std::string_view TrimLeft(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// A bounded key holds a value within its bounds: a NaN, which Clamp would pass
// through, reads like text that is not a number and keeps the default.
float ReadBoundedFloat(const IniSource& source, std::string_view section, std::string_view key,
                       float defaultValue, float lo, float hi) {
    const float value = ReadIniFloat(source, section, key, defaultValue);
    return Clamp(std::isnan(value) ? defaultValue : value, lo, hi);
}

void LoadHealthBar(const IniSource& source, HealthBarConfig& s) {
    const HealthBarConfig defaults;
    constexpr std::string_view section = "HealthBar";
    s.Enabled = ReadIniBool(source, section, "Enabled", defaults.Enabled);
    s.BarWidth = ReadIniFloat(source, section, "BarWidth", defaults.BarWidth);
    s.BarHeight = ReadIniFloat(source, section, "BarHeight", defaults.BarHeight);
    s.Border = ReadIniFloat(source, section, "Border", defaults.Border);
    s.BarGap = ReadIniFloat(source, section, "BarGap", defaults.BarGap);
    s.OffsetX = ReadIniFloat(source, section, "OffsetX", defaults.OffsetX);
    s.OffsetY = ReadIniFloat(source, section, "OffsetY", defaults.OffsetY);
    s.HeadZ = ReadIniFloat(source, section, "HeadZ", defaults.HeadZ);
    s.MaxDist = ReadIniFloat(source, section, "MaxDist", defaults.MaxDist);
    s.FadeStart = ReadIniFloat(source, section, "FadeStart", defaults.FadeStart);
    s.BlinkThreshold = ReadIniFloat(source, section, "BlinkThreshold", defaults.BlinkThreshold);
    s.BlinkPeriodMs = ReadIniInt(source, section, "BlinkPeriodMs", defaults.BlinkPeriodMs);
    // Colours fall back to the field's current value, the default at start-up.
    s.ColorBorder = ReadIniColor(source, section, "ColorBorder", s.ColorBorder);
    s.ColorBackground = ReadIniColor(source, section, "ColorBackground", s.ColorBackground);
    s.ColorHpHigh = ReadIniColor(source, section, "ColorHpHigh", s.ColorHpHigh);
    s.ColorHpMed = ReadIniColor(source, section, "ColorHpMed", s.ColorHpMed);
    s.ColorHpLow = ReadIniColor(source, section, "ColorHpLow", s.ColorHpLow);
    s.ColorOverheal = ReadIniColor(source, section, "ColorOverheal", s.ColorOverheal);
    s.ColorArmor = ReadIniColor(source, section, "ColorArmor", s.ColorArmor);
}

void LoadDamagePopup(const IniSource& source, DamagePopupConfig& s) {
    const DamagePopupConfig defaults;
    constexpr std::string_view section = "DamagePopup";
    s.Enabled = ReadIniBool(source, section, "Enabled", defaults.Enabled);
    s.FontName = ReadIniString(source, section, "FontName", defaults.FontName);
    s.FontSize = ReadIniInt(source, section, "FontSize", defaults.FontSize);
    s.Bold = ReadIniBool(source, section, "Bold", defaults.Bold);
    s.Color = ReadIniColor(source, section, "Color", s.Color);
    s.OutlineColor = ReadIniColor(source, section, "OutlineColor", s.OutlineColor);
    s.OutlineSize = Clamp(ReadIniInt(source, section, "OutlineSize", defaults.OutlineSize), 0, 4);
    s.FloatSpeed = ReadIniFloat(source, section, "FloatSpeed", defaults.FloatSpeed);
    s.DurationMs = ReadIniFloat(source, section, "Duration", kDefaultDurationSeconds) * 1000.0f;
    s.OffsetY = ReadIniFloat(source, section, "OffsetY", defaults.OffsetY);
    s.DistanceScale = ReadIniBool(source, section, "DistanceScale", defaults.DistanceScale);
    s.AnimMode = Clamp(ReadIniInt(source, section, "AnimMode", defaults.AnimMode), 0, 5);
    s.PopupScaleIn =
        ReadBoundedFloat(source, section, "PopupScaleIn", defaults.PopupScaleIn, 0.0f, 1.0f);
    s.PopupScaleOut =
        ReadBoundedFloat(source, section, "PopupScaleOut", defaults.PopupScaleOut, 0.0f, 1.0f);
    s.PopupScaleStartSize = ReadBoundedFloat(source, section, "PopupScaleStartSize",
                                             defaults.PopupScaleStartSize, 0.01f, 4.0f);
    s.PopupScaleEndSize = ReadBoundedFloat(source, section, "PopupScaleEndSize",
                                           defaults.PopupScaleEndSize, 0.01f, 4.0f);
    s.UseColorThresholds =
        ReadIniBool(source, section, "UseColorThresholds", defaults.UseColorThresholds);
    ParseColorThresholds(ReadIniString(source, section, "DamageColorThresholds", std::string()),
                         s.DamageColorThresholds);
    s.KillColor = ReadIniColor(source, section, "KillColor", s.KillColor);
}

void LoadVehiclePopup(const IniSource& source, VehiclePopupConfig& s) {
    const VehiclePopupConfig defaults;
    constexpr std::string_view section = "VehiclePopup";
    s.Enabled = ReadIniBool(source, section, "Enabled", defaults.Enabled);
    s.Color = ReadIniColor(source, section, "Color", s.Color);
    s.FontSize = Clamp(ReadIniInt(source, section, "FontSize", defaults.FontSize), 6, 72);
    s.MinDamage = ReadIniFloat(source, section, "MinDamage", defaults.MinDamage);
    s.MaxDist = ReadIniFloat(source, section, "MaxDist", defaults.MaxDist);
}

}  // namespace

void LoadSettingsFrom(const IniSource& source, HealthBarConfig& healthBar,
                      DamagePopupConfig& damagePopup, VehiclePopupConfig& vehiclePopup) {
    LoadHealthBar(source, healthBar);
    LoadDamagePopup(source, damagePopup);
    LoadVehiclePopup(source, vehiclePopup);
}

void LoadSettings(const std::string& path) {
    LoadSettingsFrom(IniFileSource(path), HealthBarSettings, DamagePopupSettings,
                     VehiclePopupSettings);
}

void ParseColorThresholds(std::string_view text, std::vector<ColorThreshold>& list) {
    list.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        const std::string_view entry = TrimRight(TrimLeft(rest.substr(0, bar), " \t"), " \t\r");
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::optional<float> bound = ParseIniFloat(entry.substr(0, colon));
        if (!bound || std::isnan(*bound)) {
            continue;
        }
        const std::optional<D3DCOLOR> color = ParseIniColor(TrimLeft(entry.substr(colon + 1), " "));
        if (!color) {
            continue;
        }
        list.push_back(ColorThreshold{*bound, *color});
    }
    std::sort(list.begin(), list.end(), [](const ColorThreshold& a, const ColorThreshold& b) {
        return a.MaxDamage < b.MaxDamage;
    });
}

}  // namespace lumora
