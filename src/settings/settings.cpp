#include "settings/settings.h"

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

void LoadHealthBar(const std::string& path, HealthBarConfig& s) {
    const HealthBarConfig defaults;
    const std::string section = "HealthBar";
    s.Enabled = ReadIniBool(path, section, "Enabled", defaults.Enabled);
    s.BarWidth = ReadIniFloat(path, section, "BarWidth", defaults.BarWidth);
    s.BarHeight = ReadIniFloat(path, section, "BarHeight", defaults.BarHeight);
    s.Border = ReadIniFloat(path, section, "Border", defaults.Border);
    s.BarGap = ReadIniFloat(path, section, "BarGap", defaults.BarGap);
    s.OffsetX = ReadIniFloat(path, section, "OffsetX", defaults.OffsetX);
    s.OffsetY = ReadIniFloat(path, section, "OffsetY", defaults.OffsetY);
    s.HeadZ = ReadIniFloat(path, section, "HeadZ", defaults.HeadZ);
    s.MaxDist = ReadIniFloat(path, section, "MaxDist", defaults.MaxDist);
    s.FadeStart = ReadIniFloat(path, section, "FadeStart", defaults.FadeStart);
    s.BlinkThreshold = ReadIniFloat(path, section, "BlinkThreshold", defaults.BlinkThreshold);
    s.BlinkPeriodMs = ReadIniInt(path, section, "BlinkPeriodMs", defaults.BlinkPeriodMs);
    // Colours fall back to the field's current value, the default at start-up.
    s.ColorBorder = ReadIniColor(path, section, "ColorBorder", s.ColorBorder);
    s.ColorBackground = ReadIniColor(path, section, "ColorBackground", s.ColorBackground);
    s.ColorHpHigh = ReadIniColor(path, section, "ColorHpHigh", s.ColorHpHigh);
    s.ColorHpMed = ReadIniColor(path, section, "ColorHpMed", s.ColorHpMed);
    s.ColorHpLow = ReadIniColor(path, section, "ColorHpLow", s.ColorHpLow);
    s.ColorOverheal = ReadIniColor(path, section, "ColorOverheal", s.ColorOverheal);
    s.ColorArmor = ReadIniColor(path, section, "ColorArmor", s.ColorArmor);
}

void LoadDamagePopup(const std::string& path, DamagePopupConfig& s) {
    const DamagePopupConfig defaults;
    const std::string section = "DamagePopup";
    s.Enabled = ReadIniBool(path, section, "Enabled", defaults.Enabled);
    s.FontName = ReadIniString(path, section, "FontName", defaults.FontName);
    s.FontSize = ReadIniInt(path, section, "FontSize", defaults.FontSize);
    s.Bold = ReadIniBool(path, section, "Bold", defaults.Bold);
    s.Color = ReadIniColor(path, section, "Color", s.Color);
    s.OutlineColor = ReadIniColor(path, section, "OutlineColor", s.OutlineColor);
    s.OutlineSize = Clamp(ReadIniInt(path, section, "OutlineSize", defaults.OutlineSize), 0, 4);
    s.FloatSpeed = ReadIniFloat(path, section, "FloatSpeed", defaults.FloatSpeed);
    s.DurationMs = ReadIniFloat(path, section, "Duration", kDefaultDurationSeconds) * 1000.0f;
    s.OffsetY = ReadIniFloat(path, section, "OffsetY", defaults.OffsetY);
    s.DistanceScale = ReadIniBool(path, section, "DistanceScale", defaults.DistanceScale);
    s.AnimMode = Clamp(ReadIniInt(path, section, "AnimMode", defaults.AnimMode), 0, 5);
    s.PopupScaleIn = Clamp(ReadIniFloat(path, section, "PopupScaleIn", defaults.PopupScaleIn),
                           0.0f, 1.0f);
    s.PopupScaleOut = Clamp(ReadIniFloat(path, section, "PopupScaleOut", defaults.PopupScaleOut),
                            0.0f, 1.0f);
    s.PopupScaleStartSize = Clamp(
        ReadIniFloat(path, section, "PopupScaleStartSize", defaults.PopupScaleStartSize), 0.01f,
        4.0f);
    s.PopupScaleEndSize = Clamp(
        ReadIniFloat(path, section, "PopupScaleEndSize", defaults.PopupScaleEndSize), 0.01f, 4.0f);
    s.UseColorThresholds =
        ReadIniBool(path, section, "UseColorThresholds", defaults.UseColorThresholds);
    ParseColorThresholds(ReadIniString(path, section, "DamageColorThresholds", std::string()),
                         s.DamageColorThresholds);
    s.KillColor = ReadIniColor(path, section, "KillColor", s.KillColor);
}

void LoadVehiclePopup(const std::string& path, VehiclePopupConfig& s) {
    const VehiclePopupConfig defaults;
    const std::string section = "VehiclePopup";
    s.Enabled = ReadIniBool(path, section, "Enabled", defaults.Enabled);
    s.Color = ReadIniColor(path, section, "Color", s.Color);
    s.FontSize = Clamp(ReadIniInt(path, section, "FontSize", defaults.FontSize), 6, 72);
    s.MinDamage = ReadIniFloat(path, section, "MinDamage", defaults.MinDamage);
    s.MaxDist = ReadIniFloat(path, section, "MaxDist", defaults.MaxDist);
}

}  // namespace

void LoadSettings(const std::string& path) {
    LoadHealthBar(path, HealthBarSettings);
    LoadDamagePopup(path, DamagePopupSettings);
    LoadVehiclePopup(path, VehiclePopupSettings);
}

}  // namespace lumora
