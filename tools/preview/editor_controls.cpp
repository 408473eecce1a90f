/*
 * Builds the editor's list of controls, one for each key the settings loader knows, and converts
 * between numbers and the text of a setting. Type and range come from the loader's key list,
 * default values and level names from the default settings text, and wording and arrow steps from
 * the table below. The list is made at the first call of EditorControls and then kept; FindControl
 * and ControlOfId look into that same list. Typed input goes through ReadTypedNumber, which checks
 * its form, while NumberText keeps a value in its range.
 */
#include "preview/editor_controls.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "check/load_report.h"
#include "common/settings_edit.h"
#include "settings/settings_file.h"

namespace preview {
namespace {

// What a player reads beside a key, and how far one click of its arrows goes.
struct KeyWords {
    // Section and key are compared exactly, letter case included; the section is needed because
    // keys such as Enabled and OffsetY occur in more than one.
    const char* section;
    const char* key;
    const char* name;
    const char* hint;
    double step;
};

// clang-format off
constexpr KeyWords kKeyWords[] = {
    {"HealthBar", "Enabled", "Show the bar", "Draws a health bar over the pedestrian you aim at.", 1},
    {"HealthBar", "BarWidth", "Bar width", "Width of the bar, in pixels.", 1},
    {"HealthBar", "BarHeight", "Row height", "Height of one row of the bar, in pixels.", 1},
    {"HealthBar", "Border", "Border", "Thickness of the border around each row, in pixels.", 1},
    {"HealthBar", "BarGap", "Gap between rows", "Space between the health, overheal and armour rows, in pixels.", 1},
    {"HealthBar", "OffsetX", "Shift sideways", "Moves the bar right of the head (left when negative), in pixels.", 1},
    {"HealthBar", "OffsetY", "Lift", "Raises the bar above the head, in pixels.", 1},
    {"HealthBar", "HeadZ", "Head height", "Where the head is above a pedestrian's position, in metres.", 0.05},
    {"HealthBar", "MaxDist", "Range", "Targets farther away than this get no bar, in metres.", 1},
    {"HealthBar", "FadeStart", "Fade from", "Beyond this distance the bar fades out towards the range, in metres.", 1},
    {"HealthBar", "BlinkThreshold", "Blink at", "At or below this health the bar blinks.", 1},
    {"HealthBar", "BlinkPeriodMs", "Blink period", "Length of one blink, in milliseconds.", 50},
    {"HealthBar", "ColorBorder", "Border colour", "Colour of the border around each row.", 1},
    {"HealthBar", "ColorBackground", "Background colour", "Colour behind the fill of each row.", 1},
    {"HealthBar", "ColorHpHigh", "High health colour", "Fill of the health row while health is high.", 1},
    {"HealthBar", "ColorHpMed", "Medium health colour", "Fill of the health row while health is medium.", 1},
    {"HealthBar", "ColorHpLow", "Low health colour", "Fill of the health row while health is low.", 1},
    {"HealthBar", "ColorOverheal", "Overheal colour", "Fill of the row for health above 100.", 1},
    {"HealthBar", "ColorArmor", "Armour colour", "Fill of the armour row.", 1},
    {"DamagePopup", "Enabled", "Show damage numbers", "A number rises from the target when it loses health.", 1},
    {"DamagePopup", "FontName", "Font", "Typeface of the numbers: an installed font, or type a name.", 1},
    {"DamagePopup", "FontSize", "Font size", "Height of the numbers, in pixels.", 1},
    {"DamagePopup", "Bold", "Bold", "Draws the numbers in bold.", 1},
    {"DamagePopup", "Color", "Number colour", "Colour of the numbers when they are not coloured by damage.", 1},
    {"DamagePopup", "OutlineColor", "Outline colour", "Colour of the outline around the numbers.", 1},
    {"DamagePopup", "OutlineSize", "Outline", "Thickness of the outline around the numbers.", 1},
    {"DamagePopup", "FloatSpeed", "Rise speed", "How fast a number rises, in pixels per millisecond.", 0.05},
    {"DamagePopup", "Duration", "Lifetime", "How long a number stays, in seconds.", 0.1},
    {"DamagePopup", "OffsetY", "Start height", "How far above the head a number starts, in pixels.", 1},
    {"DamagePopup", "DistanceScale", "Smaller when far", "Draws the numbers of far targets smaller.", 1},
    {"DamagePopup", "AnimMode", "Motion", "How the numbers move.", 1},
    {"DamagePopup", "PopupScaleIn", "Grow-in time", "Part of a number's life spent growing to full size, 0 to 1.", 0.05},
    {"DamagePopup", "PopupScaleOut", "Shrink-out time", "Part of a number's life, at its end, spent shrinking, 0 to 1.", 0.05},
    {"DamagePopup", "PopupScaleStartSize", "Start size", "Size of a new number; 1 is full size.", 0.05},
    {"DamagePopup", "PopupScaleEndSize", "End size", "Size of a number as it goes; 1 is full size.", 0.05},
    {"DamagePopup", "UseColorThresholds", "Colour by damage", "Colours each number by the size of the hit, from the list below.", 1},
    {"DamagePopup", "DamageColorThresholds", "Damage colours", "Each row: hits up to this much damage take this colour.", 1},
    {"DamagePopup", "KillColor", "Kill colour", "Colour of the number of a fatal hit.", 1},
    {"VehiclePopup", "Enabled", "Show vehicle numbers", "Vehicles near the camera show the damage they take.", 1},
    {"VehiclePopup", "Color", "Colour", "Colour of the vehicles' numbers.", 1},
    {"VehiclePopup", "FontSize", "Font size", "Height of the vehicles' numbers, in pixels.", 1},
    {"VehiclePopup", "MinDamage", "Smallest damage", "Smaller hits show no number: a filter for the physics' jitter.", 0.5},
    {"VehiclePopup", "MaxDist", "Range", "Vehicles farther away than this are not watched, in metres.", 1},
};
// clang-format on

const KeyWords* WordsFor(const std::string& section, const std::string& key) {
    // A key without an entry gives null, and BuildControls then falls back on the key's own name,
    // an empty hint and a step of 1.
    for (const KeyWords& words : kKeyWords) {
        if (section == words.section && key == words.key) return &words;
    }
    return nullptr;
}

// The comment line right above a key's entry in the default file, or "".
std::string DefaultComment(const std::string& section, const std::string& key) {
    // Walks the default text with the loader's own line reader, remembering the current section
    // and the comment on the line just passed.
    lumora::IniTextLines lines{lumora::DefaultSettingsText};
    const lumora::IniLineSource source = lumora::IniTextLineSource(lines);
    std::string line;
    std::string current;
    std::string comment;
    while (source.next(source.state, line)) {
        const lumora::IniLine read = lumora::ClassifyIniLine(line);
        if (read.kind == lumora::IniLineKind::Header) {
            current = std::string(read.name);
        } else if (read.kind == lumora::IniLineKind::Entry && current == section &&
                   read.name == key) {
            // comment still holds the line before this one, since it is updated only further down.
            return comment;
        }
        // Any line that is not a comment clears the memory, so a blank line or another entry
        // between a comment and the key leaves the key without one. substr(1) drops the comment
        // sign.
        comment = read.kind == lumora::IniLineKind::Comment
                      ? std::string(lumora::TrimIniLine(line).substr(1))
                      : std::string();
    }
    return "";
}

// "0=none 1=thin 2=normal" as names by level, or nothing when the comment
// doesn't name every level from lo to hi.
std::vector<std::string> LevelNames(const std::string& comment, int lo, int hi) {
    // One slot for each level, found by level - lo; hi must not be below lo.
    std::vector<std::string> names(static_cast<std::size_t>(hi - lo + 1));
    std::size_t at = 0;
    int named = 0;
    while (at < comment.size()) {
        std::size_t digits = at;
        while (digits < comment.size() && std::isdigit(static_cast<unsigned char>(comment[digits])))
            ++digits;
        // A level begins only at a run of digits with '=' behind it and a space, or the start of
        // the comment, before it. Digits inside a word or after a minus sign are passed over.
        if (digits == at || digits >= comment.size() || comment[digits] != '=' ||
            (at > 0 && comment[at - 1] != ' ')) {
            ++at;
            continue;
        }
        const int level = std::atoi(comment.substr(at, digits - at).c_str());
        std::size_t end = digits + 1;
        // The name runs to the next "N=".
        while (end < comment.size()) {
            // Looks ahead from each position for digits and '=' after a space, so names may hold
            // spaces and digits of their own. In "0=none 1=thin" the first name starts at offset 2
            // and the scan stops at 7, which gives "none " and, once trimmed, "none".
            std::size_t next = end;
            while (next < comment.size() && std::isdigit(static_cast<unsigned char>(comment[next])))
                ++next;
            if (next > end && next < comment.size() && comment[next] == '=' &&
                comment[end - 1] == ' ')
                break;
            ++end;
        }
        std::string name = comment.substr(digits + 1, end - digits - 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Levels outside lo to hi are ignored, and the first name given for a level stands, so a
        // repeated level isn't counted twice.
        if (level >= lo && level <= hi && names[level - lo].empty()) {
            names[level - lo] = name;
            ++named;
        }
        // end is at the next level's first digit or at the end of the comment, so the outer loop
        // goes on there.
        at = end;
    }
    // One missing level discards all the names, and the caller lists plain numbers instead of a
    // partly named range.
    if (named != hi - lo + 1) return {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The number stays in front of the name: level 0 called "none" reads "0: none". The
        // position in the list plus lo is the level.
        names[i] = std::to_string(lo + static_cast<int>(i)) + ": " + names[i];
    }
    return names;
}

// A short range of whole numbers reads best as a list of its levels.
constexpr double kLongestList = 8;

// Picks the control by type; only Int depends on the range too. Bounds 0 to 8 differ by 8 and give
// a list of nine levels, while 0 to 9 gives a number field. An Int without bounds is a number
// field whatever lo and hi hold.
ControlKind KindOf(const check::KeyOutcome& key) {
    switch (key.type) {
        case lumora::SettingType::Bool:
            return ControlKind::Switch;
        case lumora::SettingType::Color:
            return ControlKind::Color;
        case lumora::SettingType::String:
            return ControlKind::FontFace;
        case lumora::SettingType::ColorList:
            return ControlKind::ColorRows;
        case lumora::SettingType::Int:
            return key.bounded && key.hi - key.lo <= kLongestList ? ControlKind::Choice
                                                                  : ControlKind::Number;
        case lumora::SettingType::Float:
            return ControlKind::Number;
    }
    return ControlKind::Number;
}

std::vector<EditorControl> BuildControls() {
    // The default file's values, as the loader reads them.
    const check::LoadReport defaults =
        check::ExplainLoad(lumora::IniTextSource(lumora::DefaultSettingsText));
    const std::vector<check::KeyOutcome>& keys = check::LoaderKeys();
    std::vector<EditorControl> controls;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const check::KeyOutcome& key = keys[i];
        EditorControl control;
        // Each control owns a block of kPartCount consecutive ids, one for each of its parts;
        // ControlOfId reverses this sum, so the two must change together.
        control.id = kFirstControlId + static_cast<int>(i) * kPartCount;
        control.section = key.section;
        control.key = key.key;
        control.type = key.type;
        control.kind = KindOf(key);
        control.bounded = key.bounded;
        control.lo = key.lo;
        control.hi = key.hi;
        // Relies on the load report listing its keys in the same order as LoaderKeys, since both
        // are read with the same index.
        control.defaultText = defaults.keys[i].text;
        const KeyWords* words = WordsFor(key.section, key.key);
        // The key stands behind the player's wording, as in "Bar width (BarWidth)", so the entry
        // can be found in the file.
        control.label =
            std::string(words != nullptr ? words->name : key.key.c_str()) + " (" + key.key + ")";
        control.hint = words != nullptr ? words->hint : "";
        control.step = words != nullptr ? words->step : 1;
        if (control.kind == ControlKind::Choice) {
            control.choices = LevelNames(DefaultComment(key.section, key.key),
                                         static_cast<int>(key.lo), static_cast<int>(key.hi));
            // Without a full set of names the choices are the bare numbers, still one for each
            // level from lo to hi in order.
            if (control.choices.empty()) {
                for (int level = static_cast<int>(key.lo); level <= key.hi; ++level) {
                    control.choices.push_back(std::to_string(level));
                }
            }
        }
        controls.push_back(std::move(control));
    }
    return controls;
}

}  // namespace

const std::vector<EditorControl>& EditorControls() {
    // Built once and never changed afterwards, so the pointers that FindControl and ControlOfId
    // return stay valid.
    static const std::vector<EditorControl> controls = BuildControls();
    return controls;
}

const EditorControl* FindControl(const std::string& section, const std::string& key) {
    for (const EditorControl& control : EditorControls()) {
        if (control.section == section && control.key == key) return &control;
    }
    return nullptr;
}

// Finds the control and the part an id belongs to: kFirstControlId + 2 * kPartCount + 1 is part 1
// of the control at index 2. For an id outside the list it returns null and leaves part as it was.
const EditorControl* ControlOfId(int id, int& part) {
    const int index = (id - kFirstControlId) / kPartCount;
    // The id itself is tested too, because integer division rounds towards zero: an id just below
    // kFirstControlId would otherwise come out as index 0.
    if (id < kFirstControlId || index >= static_cast<int>(EditorControls().size())) {
        return nullptr;
    }
    part = (id - kFirstControlId) % kPartCount;
    return &EditorControls()[index];
}

// Turns a control's value into the text for the file, pulled into the key's range first: with
// bounds 0 to 4, 7 is written as "4".
std::string NumberText(const EditorControl& control, double value) {
    if (control.bounded) {
        value = std::clamp(value, control.lo, control.hi);
    }
    if (control.type == lumora::SettingType::Float) {
        return tools::FloatValueText(static_cast<float>(value));
    }
    // Rounds to the nearest whole number, halves away from zero, so 2.5 becomes "3". The clamp
    // comes before the cast because converting a double beyond the 32-bit range is undefined.
    return tools::IntValueText(
        static_cast<std::int32_t>(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX)));
}

// Accepts a number with spaces or tabs around it and nothing else; value is set only on success.
// The key's range is not checked here, as NumberText does that.
bool ReadTypedNumber(const std::string& text, lumora::SettingType type, double& value) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    // Blank input ends here, before first and last are used as positions. For " 80 " they are 1
    // and 2, which cuts out "80".
    if (first == std::string::npos) return false;
    const std::string number = text.substr(first, last - first + 1);
    std::size_t read = 0;
    if (type == lumora::SettingType::Float) {
        const std::optional<float> parsed = lumora::ParseIniFloat(number, &read);
        // The parser may stop early, so the count it read must cover the whole text: "12px" is
        // refused rather than taken as 12. Infinity and NaN are refused as well, though
        // FloatValueText can write them.
        if (!parsed || !std::isfinite(*parsed) || read != number.size()) return false;
        value = *parsed;
    } else {
        const std::optional<std::int32_t> parsed = lumora::ParseIniInt(number, &read);
        if (!parsed || read != number.size()) return false;
        value = *parsed;
    }
    return true;
}

}  // namespace preview
