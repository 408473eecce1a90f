#pragma once
// The editor's controls: one for every key the plug-in's loader reads, in its
// order, grouped by section. Types and bounds are the loader's own (it is
// asked, as the checker asks it), defaults are the values of the default
// file the plug-in writes, read back by the same loader; this file adds only
// what a player reads beside a control: its name, a one-line hint, and the
// step of its arrows.
#include <string>
#include <vector>

#include "settings/settings.h"

namespace preview {

enum class ControlKind {
    Switch,     // a check box
    Number,     // an edit box with arrows
    Choice,     // a list of named levels (0, 1, 2, ...), from the default file's comment
    Color,      // a swatch, its alpha and its A,R,G,B text
    FontFace,   // a combo box of the installed faces, which takes typing too
    ColorRows,  // the damage colour list: rows of (up to this damage, this colour)
};

// A control's windows: its base ID plus one of these.
enum ControlPart {
    kPartMain = 0,         // the check box, edit, list, swatch, combo box or rows list
    kPartArrows = 1,       // Number: the edit's arrows
    kPartAlpha = 2,        // Color: the alpha edit
    kPartAlphaArrows = 3,  // Color: its arrows
    kPartText = 4,         // Color: the A,R,G,B text
    kPartRowBound = 5,     // ColorRows: the chosen row's damage
    kPartRowColor = 6,     // ColorRows: the chosen row's swatch
    kPartAddRow = 7,       // ColorRows: Add
    kPartRemoveRow = 8,    // ColorRows: Remove
    kPartLabel = 9,        // the label, whose right-click menu is the control's too
    kPartCount = 10,
};

inline constexpr int kFirstControlId = 1000;

struct EditorControl {
    int id = 0;  // the base ID of its windows
    std::string section;
    std::string key;
    lumora::SettingType type = lumora::SettingType::Int;
    ControlKind kind = ControlKind::Number;
    std::string label;  // "Bar width (BarWidth)"
    std::string hint;   // one line
    bool bounded = false;
    double lo = 0.0;
    double hi = 0.0;
    double step = 1.0;                 // Number: what one click of an arrow adds
    std::string defaultText;           // the default file's value text
    std::vector<std::string> choices;  // Choice: the name of each level, from 0
};

// Every control, in the loader's order.
const std::vector<EditorControl>& EditorControls();

// The control of a key; nullptr for a key the loader doesn't read.
const EditorControl* FindControl(const std::string& section, const std::string& key);

// The control whose windows include id, and which of them it is.
const EditorControl* ControlOfId(int id, int& part);

// What a control writes for a number: bounded as the loader bounds it, then
// in the writer's text for the key's type.
std::string NumberText(const EditorControl& control, double value);

// A number a player typed: the whole text (blanks around it aside) must be
// one, so that "12px" or "abc" is refused rather than read in part.
bool ReadTypedNumber(const std::string& text, lumora::SettingType type, double& value);

}  // namespace preview
