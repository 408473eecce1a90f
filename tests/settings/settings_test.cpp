/*
 * Checks how settings text turns into the three global groups for health bar, damage popups and
 * vehicle popups. Tests that go through LoadSettings write a file in a temporary folder, load it
 * and compare the groups with freshly constructed records or single values; they need a
 * DefaultSettingsScope first, because an unread key is expected to hold its compiled-in default.
 * The table-driven tests join a row's field name to a getter in kFields. LoadSettingsFrom and
 * ParseColorThresholds are called directly, with records and lists of the test's own, so those
 * results don't pass through the globals.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <variant>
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

// The thresholds of the default file, sorted.
const std::vector<ColorThreshold> kDefaultThresholds = {
    {30.0f, 0xFFFFFFFF}, {80.0f, 0xFFFF8C00}, {999.0f, 0xFFDC1414}};

// GoogleTest builds a new fixture object for each TEST_F, so no test sees another's groups or
// files. The members are constructed in this order and destroyed in reverse, which puts the scope
// in place before the folder exists and keeps it until the folder object is gone.
class LoadSettingsTest : public testing::Test {
protected:
    DefaultSettingsScope defaults_;
    TempDir dir_;
};

// The path is inside the fresh folder but nothing is written there, so loading has no text to
// read. Whole records are compared, so a change to a single field would fail.
TEST_F(LoadSettingsTest, NoFileKeepsEveryCompiledInDefault) {
    LoadSettings(dir_.File("missing.ini"));
    EXPECT_EQ(HealthBarSettings, HealthBarConfig{});
    EXPECT_EQ(DamagePopupSettings, DamagePopupConfig{});
    EXPECT_EQ(VehiclePopupSettings, VehiclePopupConfig{});
}

// Unlike a missing file, the written default file switches the colour thresholds on and supplies
// three of them. Those two fields are set by hand on a fresh record; the others must come out of
// the file equal to the compiled-in values.
TEST_F(LoadSettingsTest, DefaultFileGivesTheDefaultsPlusThresholds) {
    const std::string path = dir_.File("Lumora.ini");
    WriteDefaultSettingsFile(path);
    LoadSettings(path);

    EXPECT_EQ(HealthBarSettings, HealthBarConfig{});
    DamagePopupConfig expected;
    expected.UseColorThresholds = true;
    expected.DamageColorThresholds = kDefaultThresholds;
    EXPECT_EQ(DamagePopupSettings, expected);
    // Pins the number itself. The record comparison above would still pass if the compiled-in
    // default and the file's text changed together.
    EXPECT_EQ(DamagePopupSettings.DurationMs, 1200.0f);
    EXPECT_EQ(VehiclePopupSettings, VehiclePopupConfig{});
}

// A field of the three groups as LoadSettings left it; colours as 32-bit ARGB.
using FieldValue = std::variant<bool, std::int32_t, std::uint32_t, float, std::string>;

// The fields the rows below read, by "Section.Field".
const std::map<std::string, std::function<FieldValue()>, std::less<>> kFields = {
    {"HealthBar.Enabled", [] { return FieldValue{HealthBarSettings.Enabled}; }},
    {"HealthBar.BarWidth", [] { return FieldValue{HealthBarSettings.BarWidth}; }},
    {"HealthBar.MaxDist", [] { return FieldValue{HealthBarSettings.MaxDist}; }},
    {"HealthBar.BlinkPeriodMs", [] { return FieldValue{HealthBarSettings.BlinkPeriodMs}; }},
    {"HealthBar.ColorBorder",
     [] { return FieldValue{std::uint32_t{HealthBarSettings.ColorBorder}}; }},
    {"HealthBar.ColorArmor",
     [] { return FieldValue{std::uint32_t{HealthBarSettings.ColorArmor}}; }},
    {"DamagePopup.AnimMode", [] { return FieldValue{DamagePopupSettings.AnimMode}; }},
    {"DamagePopup.OutlineSize", [] { return FieldValue{DamagePopupSettings.OutlineSize}; }},
    {"DamagePopup.FontSize", [] { return FieldValue{DamagePopupSettings.FontSize}; }},
    {"DamagePopup.FontName", [] { return FieldValue{DamagePopupSettings.FontName}; }},
    {"DamagePopup.PopupScaleIn", [] { return FieldValue{DamagePopupSettings.PopupScaleIn}; }},
    {"DamagePopup.PopupScaleOut", [] { return FieldValue{DamagePopupSettings.PopupScaleOut}; }},
    {"DamagePopup.PopupScaleStartSize",
     [] { return FieldValue{DamagePopupSettings.PopupScaleStartSize}; }},
    {"DamagePopup.PopupScaleEndSize",
     [] { return FieldValue{DamagePopupSettings.PopupScaleEndSize}; }},
    {"DamagePopup.DurationMs", [] { return FieldValue{DamagePopupSettings.DurationMs}; }},
    {"DamagePopup.UseColorThresholds",
     [] { return FieldValue{DamagePopupSettings.UseColorThresholds}; }},
    {"DamagePopup.DamageColorThresholds.size",
     [] {
         // A size_t is not one of the variant's types, so the count is narrowed to the 32-bit
         // integer that a plain literal such as 1 becomes in a row.
         return FieldValue{
             static_cast<std::int32_t>(DamagePopupSettings.DamageColorThresholds.size())};
     }},
    {"VehiclePopup.Enabled", [] { return FieldValue{VehiclePopupSettings.Enabled}; }},
    {"VehiclePopup.FontSize", [] { return FieldValue{VehiclePopupSettings.FontSize}; }},
    {"VehiclePopup.MaxDist", [] { return FieldValue{VehiclePopupSettings.MaxDist}; }},
};

// One row: the settings file's text, a field, and the value it must hold.
struct LoadRow {
    // Written to the file as it stands, so each row carries its own section headers and line ends.
    const char* file;
    // Must be a key of kFields; any other name fails the row.
    const char* field;
    // Variants are equal only when they hold the same type, so the literal must match the field:
    // 72 for an integer, 60.0f for a float, a u suffix for a colour. Texts are wrapped in
    // std::string because under older library rules a bare literal could turn into the bool.
    FieldValue expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the row type's
// namespace; without it a failing row would be shown as raw bytes.
void PrintTo(const LoadRow& row, std::ostream* os) {
    *os << row.field << " from \"" << row.file << "\"";
}

// Each row starts from the defaults and checks one field. A number beyond a bound moves to the
// nearest bound: AnimMode 9 becomes 5 and -1 becomes 0. A value that can't be read leaves the
// default instead: the word "long" keeps a duration of 1200 ms. Two rows with the same text look
// at two fields of one file, to show that a key affects only its own section or that one bad value
// doesn't spoil its neighbour.
const LoadRow kLoadRows[] = {
    // Bounded keys.
    {"[DamagePopup]\nAnimMode = 9\n", "DamagePopup.AnimMode", 5},
    {"[DamagePopup]\nAnimMode = -1\n", "DamagePopup.AnimMode", 0},
    {"[DamagePopup]\nOutlineSize = 7\n", "DamagePopup.OutlineSize", 4},
    {"[DamagePopup]\nOutlineSize = -3\n", "DamagePopup.OutlineSize", 0},
    {"[VehiclePopup]\nFontSize = 100\n", "VehiclePopup.FontSize", 72},
    {"[VehiclePopup]\nFontSize = 2\n", "VehiclePopup.FontSize", 6},
    {"[DamagePopup]\nFontSize = 200\n", "DamagePopup.FontSize", 200},  // unbounded
    {"[DamagePopup]\nPopupScaleStartSize = 0\n", "DamagePopup.PopupScaleStartSize", 0.01f},
    {"[DamagePopup]\nPopupScaleEndSize = 9\n", "DamagePopup.PopupScaleEndSize", 4.0f},
    {"[DamagePopup]\nPopupScaleIn = 1.5\n", "DamagePopup.PopupScaleIn", 1.0f},
    {"[DamagePopup]\nPopupScaleOut = -0.2\n", "DamagePopup.PopupScaleOut", 0.0f},
    {"[DamagePopup]\nPopupScaleIn = -inf\n", "DamagePopup.PopupScaleIn", 0.0f},
    // These bounded keys stay within their bounds: NaN is read as no number.
    // (PopupScaleIn lets NaN through: see NanPassesThePopupScaleInBounds.)
    {"[DamagePopup]\nPopupScaleOut = -nan\n", "DamagePopup.PopupScaleOut", 0.55f},
    {"[DamagePopup]\nPopupScaleStartSize = NAN(1)\n", "DamagePopup.PopupScaleStartSize", 0.35f},
    {"[DamagePopup]\nPopupScaleEndSize = nan\n", "DamagePopup.PopupScaleEndSize", 0.55f},
    // Duration is read in seconds and stored in milliseconds.
    {"[DamagePopup]\nDuration = 0.5\n", "DamagePopup.DurationMs", 500.0f},
    {"[DamagePopup]\nDuration = 0\n", "DamagePopup.DurationMs", 0.0f},
    {"[DamagePopup]\nDuration = -2\n", "DamagePopup.DurationMs", -2000.0f},
    {"[DamagePopup]\nDuration = long\n", "DamagePopup.DurationMs", 1200.0f},
    // Switches: anything but 0 is on.
    {"[HealthBar]\nEnabled = 2\n[VehiclePopup]\nEnabled = 0\n", "HealthBar.Enabled", true},
    {"[HealthBar]\nEnabled = 2\n[VehiclePopup]\nEnabled = 0\n", "VehiclePopup.Enabled", false},
    // Texts are taken whole, numbers by their prefix.
    {"[DamagePopup]\nFontName =\n", "DamagePopup.FontName", std::string()},
    {"[DamagePopup]\nFontName = Arial ; big\n", "DamagePopup.FontName", std::string("Arial ; big")},
    {"[HealthBar]\nBarWidth = 60 ; wide\n", "HealthBar.BarWidth", 60.0f},
    {"[HealthBar]\nBlinkPeriodMs = 250.9\n", "HealthBar.BlinkPeriodMs", 250},
    // The same key in another section is another setting.
    {"[VehiclePopup]\nMaxDist = 10\n", "VehiclePopup.MaxDist", 10.0f},
    {"[VehiclePopup]\nMaxDist = 10\n", "HealthBar.MaxDist", 50.0f},
    // Colours: a short one keeps the default.
    {"[HealthBar]\nColorBorder = 1,2,3,4\nColorArmor = 1,2,3\n", "HealthBar.ColorBorder",
     0x01020304u},
    {"[HealthBar]\nColorBorder = 1,2,3,4\nColorArmor = 1,2,3\n", "HealthBar.ColorArmor",
     0xFFC8DCFFu},
    // The list is read whether or not it is switched on.
    {"[DamagePopup]\nDamageColorThresholds = 10:1,2,3,4\n", "DamagePopup.UseColorThresholds",
     false},
    {"[DamagePopup]\nDamageColorThresholds = 10:1,2,3,4\n",
     "DamagePopup.DamageColorThresholds.size", 1},
};

// A NaN scale-in window is no window: popups start at full size.
TEST(LoadSettings, NanPassesThePopupScaleInBounds) {
    DefaultSettingsScope defaults;
    TempDir dir;
    LoadSettings(dir.Write("case.ini", "[DamagePopup]\nPopupScaleIn = nan\n"));
    // NaN is unequal to itself, so a row in the table, which compares with ==, could never pass
    // for this value.
    EXPECT_TRUE(std::isnan(DamagePopupSettings.PopupScaleIn));
}

// Each row of kLoadRows becomes a test of its own, so one wrong value doesn't hide the rows after
// it.
class LoadedValues : public testing::TestWithParam<LoadRow> {};

// Writes the row's text, loads it into the groups, then calls the getter filed under the row's
// field name. The getter runs after the load and reads the global at that moment.
TEST_P(LoadedValues, AreStoredAndBounded) {
    const LoadRow& row = GetParam();
    DefaultSettingsScope defaults;
    TempDir dir;
    LoadSettings(dir.Write("case.ini", row.file));
    const auto field = kFields.find(row.field);
    // ASSERT rather than EXPECT: a misspelt field has to end the test here, before the next line
    // dereferences the end iterator.
    ASSERT_NE(field, kFields.end()) << "no such field in this test: " << row.field;
    EXPECT_EQ(field->second(), row.expected) << row.field << " from \"" << row.file << "\"";
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadedValues, testing::ValuesIn(kLoadRows),
                         [](const testing::TestParamInfo<LoadRow>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // The dots are replaced, and the index tells apart rows that read the
                             // same field: the first row becomes DamagePopup_AnimMode_0 and the
                             // second DamagePopup_AnimMode_1.
                             std::string name = info.param.field;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_" + std::to_string(info.index);
                         });

// A file that exists but holds no keys gives the same result as no file. In particular the
// thresholds of the default file don't appear, since they come from its text and not from the
// compiled-in record.
TEST_F(LoadSettingsTest, AnEmptyExistingFileGivesTheCompiledInDefaults) {
    LoadSettings(dir_.Write("Lumora.ini", ""));
    EXPECT_EQ(HealthBarSettings, HealthBarConfig{});
    EXPECT_EQ(DamagePopupSettings, DamagePopupConfig{});
}

TEST_F(LoadSettingsTest, ADirectoryAtThePathReadsAsNoKeys) {
    // The path now exists, so a mere existence check would say yes, yet it has no text to read.
    std::filesystem::create_directory(dir_.File("Lumora.ini"));
    LoadSettings(dir_.File("Lumora.ini"));
    EXPECT_EQ(HealthBarSettings, HealthBarConfig{});
}

// The records are passed by reference and filled in place. Comparing the globals with fresh
// records afterwards shows that a caller can read settings without disturbing the ones in use.
TEST(LoadSettingsFrom, FillsTheGivenRecordsAndLeavesTheGroupsAlone) {
    DefaultSettingsScope defaults;
    HealthBarConfig healthBar;
    DamagePopupConfig damagePopup;
    VehiclePopupConfig vehiclePopup;
    // The adjacent literals join into one text with three sections, one key for each record. The
    // values 80 and 12.5 are exact in a float, so plain equality is enough.
    LoadSettingsFrom(IniTextSource("[HealthBar]\nBarWidth = 80\n[DamagePopup]\nAnimMode = 3\n"
                                   "[VehiclePopup]\nMaxDist = 12.5\n"),
                     healthBar, damagePopup, vehiclePopup);
    EXPECT_EQ(healthBar.BarWidth, 80.0f);
    EXPECT_EQ(damagePopup.AnimMode, 3);
    EXPECT_EQ(vehiclePopup.MaxDist, 12.5f);
    EXPECT_EQ(HealthBarSettings, HealthBarConfig{});
    EXPECT_EQ(DamagePopupSettings, DamagePopupConfig{});
}

// Another module of the game's process may set a C locale with a decimal
// comma; the settings read the same whatever it is.
TEST(LoadSettingsFrom, IgnoresADecimalCommaLocale) {
    DecimalCommaLocale comma;
    // Without the locale in effect the checks below would prove nothing, so the test fails here
    // with the reason instead of passing untested.
    ASSERT_TRUE(comma.TookEffect()) << comma.Problem();

    HealthBarConfig healthBar;
    DamagePopupConfig damagePopup;
    VehiclePopupConfig vehiclePopup;
    LoadSettingsFrom(IniTextSource(DefaultSettingsText), healthBar, damagePopup, vehiclePopup);
    // A reader that followed the locale would stop at the dot, giving 1 for 1.15 and 0 for 0.35.
    // Whole numbers such as 40 would survive that, so the fractional values carry the proof.
    EXPECT_EQ(healthBar.HeadZ, 1.15f);
    EXPECT_EQ(damagePopup.FloatSpeed, 0.35f);
    EXPECT_EQ(damagePopup.DurationMs, 1200.0f);
    EXPECT_EQ(damagePopup.PopupScaleIn, 0.12f);
    EXPECT_EQ(vehiclePopup.MaxDist, 40.0f);
    EXPECT_EQ(damagePopup.DamageColorThresholds, kDefaultThresholds);

    // Missing keys go through their defaults written as text and read back.
    HealthBarConfig emptyHealthBar;
    DamagePopupConfig emptyDamagePopup;
    VehiclePopupConfig emptyVehiclePopup;
    LoadSettingsFrom(IniTextSource(""), emptyHealthBar, emptyDamagePopup, emptyVehiclePopup);
    // A default written with a comma, such as 1,15, would read back as 1. Comparing whole records
    // catches this in any field.
    EXPECT_EQ(emptyHealthBar, HealthBarConfig{});
    EXPECT_EQ(emptyDamagePopup, DamagePopupConfig{});
    EXPECT_EQ(emptyVehiclePopup, VehiclePopupConfig{});
}

struct ThresholdCase {
    // Used unchanged as the test's name, so it must be unique and free of blanks and punctuation.
    const char* name;
    const char* text;
    // Bound and 32-bit ARGB colour, in the ascending order the parser must produce.
    std::vector<std::pair<float, std::uint32_t>> expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class Thresholds : public testing::TestWithParam<ThresholdCase> {};

// The text is split at the bars, and each part at its colon into a bound and a colour. The four
// colour numbers fill the word from the top byte down, so 1,2,3,4 is 0x01020304. A part that can't
// be read is left out without affecting its neighbours.
TEST_P(Thresholds, ParsesSkipsAndSorts) {
    const ThresholdCase& c = GetParam();
    std::vector<ColorThreshold> list = {{5.0f, 0x1}};  // replaced, never appended to
    ParseColorThresholds(c.text, list);
    // Ends the test on a wrong count, so that the loop can't index past the expected entries.
    ASSERT_EQ(list.size(), c.expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].MaxDamage, c.expected[i].first) << "entry " << i;
        EXPECT_EQ(static_cast<std::uint32_t>(list[i].Color), c.expected[i].second) << "entry " << i;
    }
}

// Infinity is a usable bound and sorts last, while NaN is skipped: it has no place in an order,
// and sorting needs one. Texts without a usable entry must leave the list empty, which also
// removes the entry the test put there.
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
