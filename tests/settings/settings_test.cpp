#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "settings/settings_file.h"
#include "support/decimal_comma_locale.h"
#include "support/settings_scope.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

using test::DecimalCommaLocale;
using test::DefaultSettingsScope;
using test::TempDir;

bool SameHealthBar(const HealthBarConfig& a, const HealthBarConfig& b) {
    // Plain record of bools, floats, ints and colours, no padding-sensitive
    // comparison needed: compare field by field through a tie.
    auto tie = [](const HealthBarConfig& s) {
        return std::tie(s.Enabled, s.BarWidth, s.BarHeight, s.Border, s.BarGap, s.OffsetX,
                        s.OffsetY, s.HeadZ, s.MaxDist, s.FadeStart, s.BlinkThreshold,
                        s.BlinkPeriodMs, s.ColorBorder, s.ColorBackground, s.ColorHpHigh,
                        s.ColorHpMed, s.ColorHpLow, s.ColorOverheal, s.ColorArmor);
    };
    return tie(a) == tie(b);
}

auto TieDamagePopup(const DamagePopupConfig& s) {
    return std::tie(s.Enabled, s.FontName, s.FontSize, s.Bold, s.Color, s.OutlineColor,
                    s.OutlineSize, s.FloatSpeed, s.DurationMs, s.OffsetY, s.DistanceScale,
                    s.AnimMode, s.PopupScaleIn, s.PopupScaleOut, s.PopupScaleStartSize,
                    s.PopupScaleEndSize, s.UseColorThresholds, s.KillColor);
}

auto TieVehiclePopup(const VehiclePopupConfig& s) {
    return std::tie(s.Enabled, s.Color, s.FontSize, s.MinDamage, s.MaxDist);
}

class LoadSettingsTest : public testing::Test {
protected:
    DefaultSettingsScope defaults_;
    TempDir dir_;
};

TEST_F(LoadSettingsTest, NoFileKeepsEveryCompiledInDefault) {
    LoadSettings(dir_.File("missing.ini"));
    EXPECT_TRUE(SameHealthBar(HealthBarSettings, HealthBarConfig{}));
    EXPECT_EQ(TieDamagePopup(DamagePopupSettings), TieDamagePopup(DamagePopupConfig{}));
    EXPECT_TRUE(DamagePopupSettings.DamageColorThresholds.empty());
    EXPECT_FALSE(DamagePopupSettings.UseColorThresholds);
    EXPECT_EQ(TieVehiclePopup(VehiclePopupSettings), TieVehiclePopup(VehiclePopupConfig{}));
}

TEST_F(LoadSettingsTest, DefaultFileGivesTheDefaultsPlusThresholds) {
    const std::string path = dir_.File("Lumora.ini");
    WriteDefaultSettingsFile(path);
    LoadSettings(path);

    EXPECT_TRUE(SameHealthBar(HealthBarSettings, HealthBarConfig{}));
    DamagePopupConfig expected;
    expected.UseColorThresholds = true;
    EXPECT_EQ(TieDamagePopup(DamagePopupSettings), TieDamagePopup(expected));
    EXPECT_EQ(DamagePopupSettings.DurationMs, 1200.0f);
    EXPECT_EQ(TieVehiclePopup(VehiclePopupSettings), TieVehiclePopup(VehiclePopupConfig{}));

    const auto& list = DamagePopupSettings.DamageColorThresholds;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].MaxDamage, 30.0f);
    EXPECT_EQ(list[0].Color, 0xFFFFFFFFu);
    EXPECT_EQ(list[1].MaxDamage, 80.0f);
    EXPECT_EQ(list[1].Color, 0xFFFF8C00u);
    EXPECT_EQ(list[2].MaxDamage, 999.0f);
    EXPECT_EQ(list[2].Color, 0xFFDC1414u);
}

struct LoadCase {
    const char* name;
    const char* file;
    std::function<bool()> holds;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }


class LoadedValues : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadedValues, AreStoredAndBounded) {
    DefaultSettingsScope defaults;
    TempDir dir;
    LoadSettings(dir.Write("case.ini", GetParam().file));
    EXPECT_TRUE(GetParam().holds()) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LoadedValues,
    testing::Values(
        LoadCase{"AnimModeAboveRange", "[DamagePopup]\nAnimMode = 9\n",
                 [] { return DamagePopupSettings.AnimMode == 5; }},
        LoadCase{"AnimModeBelowRange", "[DamagePopup]\nAnimMode = -1\n",
                 [] { return DamagePopupSettings.AnimMode == 0; }},
        LoadCase{"OutlineSizeAboveRange", "[DamagePopup]\nOutlineSize = 7\n",
                 [] { return DamagePopupSettings.OutlineSize == 4; }},
        LoadCase{"OutlineSizeBelowRange", "[DamagePopup]\nOutlineSize = -3\n",
                 [] { return DamagePopupSettings.OutlineSize == 0; }},
        LoadCase{"VehicleFontSizeAboveRange", "[VehiclePopup]\nFontSize = 100\n",
                 [] { return VehiclePopupSettings.FontSize == 72; }},
        LoadCase{"VehicleFontSizeBelowRange", "[VehiclePopup]\nFontSize = 2\n",
                 [] { return VehiclePopupSettings.FontSize == 6; }},
        LoadCase{"PedestrianFontSizeUnbounded", "[DamagePopup]\nFontSize = 200\n",
                 [] { return DamagePopupSettings.FontSize == 200; }},
        LoadCase{"ScaleStartSizeFloor", "[DamagePopup]\nPopupScaleStartSize = 0\n",
                 [] { return DamagePopupSettings.PopupScaleStartSize == 0.01f; }},
        LoadCase{"ScaleEndSizeCeiling", "[DamagePopup]\nPopupScaleEndSize = 9\n",
                 [] { return DamagePopupSettings.PopupScaleEndSize == 4.0f; }},
        LoadCase{"ScaleInCeiling", "[DamagePopup]\nPopupScaleIn = 1.5\n",
                 [] { return DamagePopupSettings.PopupScaleIn == 1.0f; }},
        LoadCase{"ScaleOutFloor", "[DamagePopup]\nPopupScaleOut = -0.2\n",
                 [] { return DamagePopupSettings.PopupScaleOut == 0.0f; }},
        // A bounded key stays within its bounds: NaN is read as no number.
        LoadCase{"ScaleInNanKeepsTheDefault", "[DamagePopup]\nPopupScaleIn = nan\n",
                 [] { return DamagePopupSettings.PopupScaleIn == 0.12f; }},
        LoadCase{"ScaleSizesNanKeepTheirDefaults",
                 "[DamagePopup]\nPopupScaleOut = -nan\nPopupScaleStartSize = NAN(1)\n"
                 "PopupScaleEndSize = nan\n",
                 [] {
                     return DamagePopupSettings.PopupScaleOut == 0.55f &&
                            DamagePopupSettings.PopupScaleStartSize == 0.35f &&
                            DamagePopupSettings.PopupScaleEndSize == 0.55f;
                 }},
        LoadCase{"ScaleInInfinityIsBounded", "[DamagePopup]\nPopupScaleIn = -inf\n",
                 [] { return DamagePopupSettings.PopupScaleIn == 0.0f; }},
        LoadCase{"DurationInSeconds", "[DamagePopup]\nDuration = 0.5\n",
                 [] { return DamagePopupSettings.DurationMs == 500.0f; }},
        LoadCase{"DurationZero", "[DamagePopup]\nDuration = 0\n",
                 [] { return DamagePopupSettings.DurationMs == 0.0f; }},
        LoadCase{"DurationNegativeStoredAsRead", "[DamagePopup]\nDuration = -2\n",
                 [] { return DamagePopupSettings.DurationMs == -2000.0f; }},
        LoadCase{"DurationUnreadable", "[DamagePopup]\nDuration = long\n",
                 [] { return DamagePopupSettings.DurationMs == 1200.0f; }},
        LoadCase{"EnabledTwoIsOn", "[HealthBar]\nEnabled = 2\n[VehiclePopup]\nEnabled = 0\n",
                 [] { return HealthBarSettings.Enabled && !VehiclePopupSettings.Enabled; }},
        LoadCase{"EmptyFontName", "[DamagePopup]\nFontName =\n",
                 [] { return DamagePopupSettings.FontName.empty(); }},
        LoadCase{"FontNameKeepsComment", "[DamagePopup]\nFontName = Arial ; big\n",
                 [] { return DamagePopupSettings.FontName == "Arial ; big"; }},
        LoadCase{"NumberKeepsOnlyItsPrefix", "[HealthBar]\nBarWidth = 60 ; wide\n",
                 [] { return HealthBarSettings.BarWidth == 60.0f; }},
        LoadCase{"SameKeyDifferentSections", "[VehiclePopup]\nMaxDist = 10\n",
                 [] {
                     return VehiclePopupSettings.MaxDist == 10.0f &&
                            HealthBarSettings.MaxDist == 50.0f;
                 }},
        LoadCase{"ColourReadAndShortColourIgnored",
                 "[HealthBar]\nColorBorder = 1,2,3,4\nColorArmor = 1,2,3\n",
                 [] {
                     return HealthBarSettings.ColorBorder == 0x01020304u &&
                            HealthBarSettings.ColorArmor == 0xFFC8DCFFu;
                 }},
        LoadCase{"ThresholdsWithoutSwitch", "[DamagePopup]\nDamageColorThresholds = 10:1,2,3,4\n",
                 [] {
                     return !DamagePopupSettings.UseColorThresholds &&
                            DamagePopupSettings.DamageColorThresholds.size() == 1;
                 }},
        LoadCase{"IntegerKeyWithFraction", "[HealthBar]\nBlinkPeriodMs = 250.9\n",
                 [] { return HealthBarSettings.BlinkPeriodMs == 250; }}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(LoadSettingsTest, AnEmptyExistingFileGivesTheCompiledInDefaults) {
    LoadSettings(dir_.Write("Lumora.ini", ""));
    EXPECT_TRUE(SameHealthBar(HealthBarSettings, HealthBarConfig{}));
    EXPECT_FALSE(DamagePopupSettings.UseColorThresholds);
    EXPECT_TRUE(DamagePopupSettings.DamageColorThresholds.empty());
}

TEST_F(LoadSettingsTest, ADirectoryAtThePathReadsAsNoKeys) {
    std::filesystem::create_directory(dir_.File("Lumora.ini"));
    LoadSettings(dir_.File("Lumora.ini"));
    EXPECT_TRUE(SameHealthBar(HealthBarSettings, HealthBarConfig{}));
}

TEST(LoadSettingsFrom, FillsTheGivenRecordsAndLeavesTheGroupsAlone) {
    DefaultSettingsScope defaults;
    HealthBarConfig healthBar;
    DamagePopupConfig damagePopup;
    VehiclePopupConfig vehiclePopup;
    LoadSettingsFrom(IniTextSource("[HealthBar]\nBarWidth = 80\n[DamagePopup]\nAnimMode = 3\n"
                                   "[VehiclePopup]\nMaxDist = 12.5\n"),
                     healthBar, damagePopup, vehiclePopup);
    EXPECT_EQ(healthBar.BarWidth, 80.0f);
    EXPECT_EQ(damagePopup.AnimMode, 3);
    EXPECT_EQ(vehiclePopup.MaxDist, 12.5f);
    EXPECT_TRUE(SameHealthBar(HealthBarSettings, HealthBarConfig{}));
    EXPECT_EQ(TieDamagePopup(DamagePopupSettings), TieDamagePopup(DamagePopupConfig{}));
}

// Another module of the game's process may set a C locale with a decimal
// comma; the settings read the same whatever it is.
TEST(LoadSettingsFrom, IgnoresADecimalCommaLocale) {
    DecimalCommaLocale comma;
    ASSERT_TRUE(comma.TookEffect()) << comma.Problem();

    HealthBarConfig healthBar;
    DamagePopupConfig damagePopup;
    VehiclePopupConfig vehiclePopup;
    LoadSettingsFrom(IniTextSource(DefaultSettingsText), healthBar, damagePopup, vehiclePopup);
    EXPECT_EQ(healthBar.HeadZ, 1.15f);
    EXPECT_EQ(damagePopup.FloatSpeed, 0.35f);
    EXPECT_EQ(damagePopup.DurationMs, 1200.0f);
    EXPECT_EQ(damagePopup.PopupScaleIn, 0.12f);
    EXPECT_EQ(vehiclePopup.MaxDist, 40.0f);
    ASSERT_EQ(damagePopup.DamageColorThresholds.size(), 3u);
    EXPECT_EQ(damagePopup.DamageColorThresholds[0].MaxDamage, 30.0f);

    // Missing keys go through their defaults written as text and read back.
    HealthBarConfig emptyHealthBar;
    DamagePopupConfig emptyDamagePopup;
    VehiclePopupConfig emptyVehiclePopup;
    LoadSettingsFrom(IniTextSource(""), emptyHealthBar, emptyDamagePopup, emptyVehiclePopup);
    EXPECT_TRUE(SameHealthBar(emptyHealthBar, HealthBarConfig{}));
    EXPECT_EQ(TieDamagePopup(emptyDamagePopup), TieDamagePopup(DamagePopupConfig{}));
    EXPECT_EQ(TieVehiclePopup(emptyVehiclePopup), TieVehiclePopup(VehiclePopupConfig{}));
}

struct ThresholdCase {
    const char* name;
    const char* text;
    std::vector<std::pair<float, std::uint32_t>> expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class Thresholds : public testing::TestWithParam<ThresholdCase> {};

TEST_P(Thresholds, ParsesSkipsAndSorts) {
    const ThresholdCase& c = GetParam();
    std::vector<ColorThreshold> list = {{5.0f, 0x1}};  // replaced, never appended to
    ParseColorThresholds(c.text, list);
    ASSERT_EQ(list.size(), c.expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].MaxDamage, c.expected[i].first) << "entry " << i;
        EXPECT_EQ(static_cast<std::uint32_t>(list[i].Color), c.expected[i].second) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Thresholds,
    testing::Values(
        ThresholdCase{"DefaultFileLine",
                      "30:255,255,255,255 | 80:255,255,140,0 | 999:255,220,20,20",
                      {{30.0f, 0xFFFFFFFF}, {80.0f, 0xFFFF8C00}, {999.0f, 0xFFDC1414}}},
        ThresholdCase{"UnsortedComesOutAscending",
                      "80:1,0,0,0|30:2,0,0,0|999:3,0,0,0",
                      {{30.0f, 0x02000000}, {80.0f, 0x01000000}, {999.0f, 0x03000000}}},
        ThresholdCase{
            "ShortColourDropsOnlyThatEntry", "30:1,2,3 | 80:1,2,3,4", {{80.0f, 0x01020304}}},
        ThresholdCase{"EntryWithoutColonSkipped", "30 1,2,3,4 | 80:1,2,3,4", {{80.0f, 0x01020304}}},
        ThresholdCase{
            "BoundThatIsNotANumberSkipped", "abc:1,2,3,4 | 80:1,2,3,4", {{80.0f, 0x01020304}}},
        ThresholdCase{"NanBoundSkipped", "nan:1,2,3,4 | 80:1,2,3,4", {{80.0f, 0x01020304}}},
        ThresholdCase{"BlanksAroundBoundAndColour", "\t 30 :   1,2,3,4\r", {{30.0f, 0x01020304}}},
        ThresholdCase{"TrailingBar", "30:1,2,3,4|", {{30.0f, 0x01020304}}},
        ThresholdCase{"EmptyEntriesBetweenBars", "|| 30:1,2,3,4 ||", {{30.0f, 0x01020304}}},
        ThresholdCase{"SingleBar", "|", {}}, ThresholdCase{"EmptyText", "", {}},
        ThresholdCase{"FractionalAndInfiniteBounds",
                      "inf:1,0,0,0 | 12.5:2,0,0,0",
                      {{12.5f, 0x02000000}, {std::numeric_limits<float>::infinity(), 0x01000000}}}),
    [](const testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora
