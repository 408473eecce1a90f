// The editor's controls come from the plug-in's loader: one for every key it
// reads, with its type, bounds and the default file's value, and a kind of
// control that fits the type and range.
#include "preview/editor_controls.h"

#include <gtest/gtest.h>

#include <set>

#include "check/load_report.h"
#include "settings/settings_file.h"

namespace preview {
namespace {

// Controls, loader keys and reported defaults are matched by index, so all three must keep the
// same order. A control list sorted or grouped in another way fails here even if it is complete.
TEST(EditorControls, OneForEveryKeyTheLoaderReadsWithItsTypeBoundsAndDefault) {
    const std::vector<check::KeyOutcome>& keys = check::LoaderKeys();
    const std::vector<EditorControl>& controls = EditorControls();
    ASSERT_EQ(controls.size(), keys.size());
    // The expected default texts come from running the loader's report on the default settings, so
    // they follow that text when it changes.
    const check::LoadReport defaults =
        check::ExplainLoad(lumora::IniTextSource(lumora::DefaultSettingsText));
    std::set<int> ids;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const EditorControl& control = controls[i];
        SCOPED_TRACE(control.section + " " + control.key);
        EXPECT_EQ(control.section, keys[i].section);
        EXPECT_EQ(control.key, keys[i].key);
        EXPECT_EQ(control.type, keys[i].type);
        EXPECT_EQ(control.bounded, keys[i].bounded);
        EXPECT_EQ(control.lo, keys[i].lo);
        EXPECT_EQ(control.hi, keys[i].hi);
        EXPECT_EQ(control.defaultText, defaults.keys[i].text);
        // "Bar width (BarWidth)": a name, then the key as the file spells it.
        EXPECT_TRUE(control.label.ends_with(" (" + control.key + ")")) << control.label;
        // The suffix alone is the key plus three characters, so a longer label proves that a name
        // stands before it: for BarWidth the suffix is 11 long and the label 20.
        EXPECT_GT(control.label.size(), control.key.size() + 3);
        EXPECT_FALSE(control.hint.empty());
        EXPECT_GT(control.step, 0);
        // Each control owns kPartCount ids in a row, starting at its own id. Any of them must lead
        // back to that control and tell which part it is; overlapping ranges would return a
        // neighbour.
        for (int part = 0; part < kPartCount; ++part) {
            int found = -1;
            EXPECT_EQ(ControlOfId(control.id + part, found), &control);
            EXPECT_EQ(found, part);
        }
        EXPECT_TRUE(ids.insert(control.id).second);
        // Addresses are compared, not contents: the lookups must point into the list
        // EditorControls returns, and that list must stay in place between calls.
        EXPECT_EQ(FindControl(control.section, control.key), &control);
    }
    EXPECT_EQ(FindControl("HealthBar", "Color"), nullptr);
    int part = 0;
    // The ids just before the first control and just past the last one belong to nobody. A window
    // message with a foreign id in those places must find no control.
    EXPECT_EQ(ControlOfId(kFirstControlId - 1, part), nullptr);
    EXPECT_EQ(ControlOfId(kFirstControlId + static_cast<int>(keys.size()) * kPartCount, part),
              nullptr);
}

// The choices are compared for every kind, so a control that isn't a Choice must have an empty
// list.
struct KindCase {
    const char* section;
    const char* key;
    ControlKind kind;
    std::vector<std::string> choices;
};

TEST(EditorControls, EachKeyGetsTheControlOfItsTypeAndRange) {
    const KindCase cases[] = {
        {"HealthBar", "Enabled", ControlKind::Switch, {}},
        {"DamagePopup", "Bold", ControlKind::Switch, {}},
        {"HealthBar", "BarWidth", ControlKind::Number, {}},
        {"HealthBar", "BlinkPeriodMs", ControlKind::Number, {}},
        {"VehiclePopup", "FontSize", ControlKind::Number, {}},  // 6 to 72: too long a list
        {"HealthBar", "ColorHpHigh", ControlKind::Color, {}},
        {"DamagePopup", "FontName", ControlKind::FontFace, {}},
        {"DamagePopup", "DamageColorThresholds", ControlKind::ColorRows, {}},
        // The levels' names from the comment above the key in the default file.
        {"DamagePopup",
         "OutlineSize",
         ControlKind::Choice,
         {"0: none", "1: thin", "2: normal", "3: thick", "4: very thick"}},
        {"DamagePopup",
         "AnimMode",
         ControlKind::Choice,
         {"0: UP", "1: UP_WOBBLE", "2: ARC_LEFT", "3: ARC_RIGHT", "4: EXPLODE", "5: RISING_FADE"}},
    };
    for (const KindCase& c : cases) {
        const EditorControl* control = FindControl(c.section, c.key);
        ASSERT_NE(control, nullptr) << c.key;
        EXPECT_EQ(control->kind, c.kind) << c.key;
        EXPECT_EQ(control->choices, c.choices) << c.key;
    }
    EXPECT_EQ(FindControl("HealthBar", "BarWidth")->label, "Bar width (BarWidth)");
}

// The text is held to the key's bounds and type: 7 becomes 4 for OutlineSize, and 400.4 becomes
// 400 for a whole number. 1.15f widened to double is about 1.14999998, yet must be written as
// 1.15. 1e12 doesn't fit an int, so it has to be bounded before any conversion to one.
TEST(EditorControls, NumbersAreWrittenBoundedAsTheLoaderBoundsThem) {
    const struct {
        const char* section;
        const char* key;
        double value;
        const char* text;
    } cases[] = {
        {"HealthBar", "BarWidth", 120, "120"},
        {"HealthBar", "BarWidth", 60.5, "60.5"},
        {"HealthBar", "HeadZ", 1.15f, "1.15"},
        {"HealthBar", "OffsetX", -12, "-12"},
        {"DamagePopup", "OutlineSize", 7, "4"},
        {"DamagePopup", "AnimMode", -1, "0"},
        {"DamagePopup", "PopupScaleStartSize", 0, "0.01"},
        {"VehiclePopup", "FontSize", 100, "72"},
        {"HealthBar", "BlinkPeriodMs", 400.4, "400"},
        {"HealthBar", "BlinkPeriodMs", 1e12, "2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText(*FindControl(c.section, c.key), c.value), c.text) << c.key;
    }
}

// Spaces around the number are accepted, but anything left over refuses the whole text: 12px is
// not read as 12, nor 1.5 as the Int 1. A comma is no decimal point, and inf is refused although
// common parsers take it.
TEST(EditorControls, ATypedNumberIsTakenOnlyWhole) {
    const struct {
        const char* text;
        lumora::SettingType type;
        bool ok;
        double value;
    } cases[] = {
        {"120", lumora::SettingType::Float, true, 120},
        {" 1.5 ", lumora::SettingType::Float, true, 1.5},
        {"-3", lumora::SettingType::Int, true, -3},
        {"12px", lumora::SettingType::Float, false, 0},
        {"1.5", lumora::SettingType::Int, false, 0},
        {"1,5", lumora::SettingType::Float, false, 0},
        {"inf", lumora::SettingType::Float, false, 0},
        {"", lumora::SettingType::Int, false, 0},
        {"abc", lumora::SettingType::Int, false, 0},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(ReadTypedNumber(c.text, c.type, value), c.ok) << '"' << c.text << '"';
        // The value is checked only after success; what a refusal leaves in it is not fixed here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace preview
