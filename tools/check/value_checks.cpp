/*
 * Compares what the plug-in made of each value with what the file says, and reports where the two
 * differ. CheckValues goes through the outcomes in the LoadReport, finds each key's line through
 * the TextPass, and picks checks by the key's origin and type. The checks write through a
 * KeyFindings, which turns an offset in the value into a column of the line. Colours inside the
 * threshold list go through the same two checks as single colours. A last step looks at the list
 * together with its switch.
 */
#include "check/value_checks.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "check/text_format.h"
#include "settings/settings_file.h"

namespace check {
namespace {

using lumora::SettingOrigin;
using lumora::SettingType;
using lumora::ThresholdVerdict;

constexpr std::string_view kBlanks = " \t";

std::string_view TrimLeft(std::string_view text) { return lumora::TrimLeft(text, kBlanks); }
std::string_view TrimRight(std::string_view text) { return lumora::TrimRight(text, kBlanks); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseIniFloatIsNan(std::string_view text) {
    // True only for text that does parse and gives NaN; text that doesn't parse at all is false
    // here.
    const std::optional<float> value = lumora::ParseIniFloat(text);
    return value && std::isnan(*value);
}

bool IsComment(std::string_view text) {
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// Findings about one key's entry, marked in its line.
class KeyFindings {
public:
    KeyFindings(const KeyOutcome& key, KeyLine where, std::vector<Finding>& findings)
        : key_(key), where_(where), findings_(findings) {}

    // offset counts from the first byte of the value, not of the line.
    void Add(const CheckKind* kind, std::size_t offset, std::size_t width, std::string message,
             std::string note) {
        findings_.push_back(Finding{kind, where_.line, where_.valueColumn + offset, width,
                                    std::move(message), std::move(note)});
    }

    // "`FontSize = big`"
    std::string Entry() const { return "`" + key_.key + " = " + Shown(key_.text) + "`"; }

    const KeyOutcome& key() const { return key_; }

private:
    // Both references must outlive this object; CheckValues makes a new one for each key it
    // checks.
    const KeyOutcome& key_;
    KeyLine where_;
    std::vector<Finding>& findings_;
};

std::string DefaultText(const KeyOutcome& key) {
    // For a value that couldn't be read, used and color hold the default that the plug-in fell
    // back to, which also serves as the example in the notes.
    return key.type == SettingType::Color ? ColorText(key.color) : NumberText(key.type, key.used);
}

void Unreadable(KeyFindings& f) {
    const KeyOutcome& key = f.key();
    const bool isFloat = key.type == SettingType::Float;
    const bool isColor = key.type == SettingType::Color;
    const std::string keeps =
        key.key + " keeps its default" + (isColor ? " colour, " : ", ") + DefaultText(key);
    std::string message;
    if (TrimLeft(key.text).empty()) {
        message = "`" + key.key + "` has no value; " + keeps;
    } else if (isFloat && key.bounded && ParseIniFloatIsNan(key.text)) {
        message = f.Entry() + " is not a number " + key.key + " can use; " + keeps;
    } else {
        message = f.Entry() + " is not " +
                  (isColor                        ? "a colour"
                   : key.type == SettingType::Int ? "a whole number"
                                                  : "a number") +
                  "; " + keeps;
    }
    std::string note;
    const std::string_view text = TrimLeft(key.text);
    // An unreadable value that starts like a number, with or without a sign, is taken to have
    // failed because of its size: 99999999999 for an Int is told that it is too large, while `big`
    // is told what to write.
    const bool digits =
        !text.empty() &&
        (IsDigit(text[0]) ||
         (text.size() > 1 && (text[0] == '-' || text[0] == '+') && IsDigit(text[1])));
    switch (key.type) {
        case SettingType::Bool:
            note = "write 1 for on or 0 for off";
            break;
        case SettingType::Int:
            note = digits
                       ? "the number is too large; write a whole number such as " + DefaultText(key)
                       : "write a whole number such as " + DefaultText(key);
            break;
        case SettingType::Float:
            note = digits ? "the number is too large or too small"
                          : "write a number such as " + DefaultText(key) +
                                ", with `.` as the decimal point";
            break;
        default:
            note =
                "write A,R,G,B: four whole numbers from 0 to 255, with nothing between a "
                "number and the comma after it";
            break;
    }
    // An empty value still gets a mark one column wide.
    f.Add(Kind("unreadable-value"), 0, std::max<std::size_t>(key.text.size(), 1), message, note);
}

void Clamped(KeyFindings& f) {
    const KeyOutcome& key = f.key();
    // The value was clamped, so if it isn't above hi it was below lo. With a range of 8 to 72, a
    // value of 100 is reported as above 72.
    const bool above = key.read > key.hi;
    f.Add(
        Kind("out-of-range"), 0, key.textRead,
        f.Entry() + " is " + (above ? "above " : "below ") +
            NumberText(key.type, above ? key.hi : key.lo) + ": the plug-in uses " +
            NumberText(key.type, key.used),
        key.key + " takes " + NumberText(key.type, key.lo) + " to " + NumberText(key.type, key.hi));
}

// Text after what the conversion read, which it ignores. A comment there is
// ignored as meant.
void TextAfter(KeyFindings& f, std::string_view text, std::size_t textRead, std::size_t offset,
               bool isFloat, bool isWhole, const std::string& what) {
    // textRead counts the characters the conversion used up, leading blanks included. For "12 px"
    // it is 2, the rest is " px", and the mark covers only the px, at offset 3.
    const std::string_view rest = TrimRight(text.substr(textRead));
    const std::string_view ignored = TrimLeft(rest);
    if (ignored.empty() || IsComment(ignored)) {
        return;
    }
    const std::string read(TrimLeft(text.substr(0, textRead)));
    std::string note = "remove `" + Shown(ignored) + "`";
    // A decimal comma: for "0,35" the conversion reads "0" and ignores ",35", so the note suggests
    // `0.35`.
    if (isFloat && ignored.size() > 1 && ignored[0] == ',' && IsDigit(ignored[1])) {
        std::string digits;
        for (std::size_t i = 1; i < ignored.size() && IsDigit(ignored[i]); ++i) {
            digits += ignored[i];
        }
        // Only the digits right after the comma are taken over; whatever follows them is left out
        // of the suggestion.
        note = "the decimal point is `.`: write `" + read + "." + digits + "`";
    } else if (isWhole && ignored.size() > 1 && ignored[0] == '.' && IsDigit(ignored[1])) {
        note = f.key().key + " takes whole numbers: the fraction is dropped";
    } else if (isWhole && (ignored[0] == 'x' || ignored[0] == 'X') && read == "0") {
        note = "hexadecimal numbers aren't read: write the number in decimal";
    }
    // ignored is still a view into text, so the pointer difference is its offset there.
    f.Add(Kind("text-after-value"), offset + static_cast<std::size_t>(ignored.data() - text.data()),
          ignored.size(),
          what + ": the plug-in reads `" + Shown(read) + "` and ignores `" + Shown(ignored) + "`",
          note);
}

// Each of A, R, G and B gives its low 8 bits; a number outside 0..255 gives
// another colour than it says.
void ColourComponents(KeyFindings& f, std::string_view colour, std::size_t offset,
                      const std::string& what) {
    std::size_t at = 0;
    // The step over the comma can take at one past the end after the last component, and substr
    // would throw there, so the test on at has to precede it.
    for (int component = 0; component < 4 && at <= colour.size(); ++component) {
        std::size_t length = 0;
        const std::optional<std::int32_t> value = lumora::ParseIniInt(colour.substr(at), &length);
        // A component that can't be read leaves no position for the next one, so the check ends
        // here.
        if (!value) {
            return;
        }
        if (*value < 0 || *value > 255) {
            // length includes the blanks before the number. In "255, 300,0,0" the second component
            // starts at 4 with length 4, the mark covers the 3 digits from offset 5, and the
            // message gives 300 & 255 = 44.
            const std::string_view number = TrimLeft(colour.substr(at, length));
            f.Add(Kind("colour-component"), offset + at + (length - number.size()), number.size(),
                  what + ": " + std::string(number) +
                      " is outside 0 to 255; the plug-in keeps "
                      "its low 8 bits, " +
                      std::to_string(static_cast<std::uint32_t>(*value) & 0xFFu),
                  "each of A, R, G and B is a whole number from 0 to 255");
        }
        at += length + 1;  // the comma
    }
}

void CommentInValue(KeyFindings& f) {
    const std::string& text = f.key().text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The sign counts as a comment only at the start or after a blank, so a value such as
        // `A#1` is left alone. The first one found covers the rest of the value, and one finding
        // is enough.
        if ((text[i] == ';' || text[i] == '#') &&
            (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
            f.Add(Kind("comment-in-value"), i, text.size() - i,
                  f.Entry() + ": the plug-in keeps the comment as part of the value, `" +
                      Shown(text) + "`",
                  "put the comment on a line of its own");
            return;
        }
    }
}

void Thresholds(KeyFindings& f, const LoadReport& load) {
    const std::string& text = f.key().text;
    std::size_t searchFrom = 0;
    for (const ThresholdOutcome& entry : load.thresholds) {
        // The search goes on from the end of the previous entry, so that equal entries each get
        // their own place: in "30:1,2,3,4|30:1,2,3,4" the first is found at 0 and the second at
        // 11. An entry that isn't found is marked from the start of the value.
        const std::size_t at =
            entry.entry.empty() ? searchFrom : text.find(entry.entry, searchFrom);
        const std::size_t offset = at == std::string::npos ? 0 : at;
        searchFrom = offset + entry.entry.size();
        const std::string what = "entry `" + Shown(entry.entry) + "`";
        if (entry.verdict == ThresholdVerdict::Empty) {
            continue;
        }
        if (entry.verdict != ThresholdVerdict::Kept) {
            f.Add(Kind("threshold-skipped"), offset, entry.entry.size(),
                  "DamageColorThresholds " + what + " is skipped: " + WhySkipped(entry.verdict),
                  "write each entry as DAMAGE:A,R,G,B, entries separated by `|`");
            continue;
        }
        // A kept entry has a colon, with the bound before it and the colour after it. afterBound
        // is what the conversion left unread before the colon: for "30hp:" the colon is at 4 and
        // "hp" has 2 characters, so 2 were read.
        const std::size_t colon = entry.entry.find(':');
        const std::size_t boundRead = colon - entry.afterBound.size();
        TextAfter(f, std::string_view(entry.entry).substr(0, colon), boundRead, offset, true, false,
                  "DamageColorThresholds " + what);
        const std::string_view colourText =
            TrimLeft(std::string_view(entry.entry).substr(colon + 1));
        // Blanks after the colon were trimmed, so the offset is taken from where the colour text
        // really starts within the entry.
        const std::size_t colourOffset =
            offset + static_cast<std::size_t>(colourText.data() - entry.entry.data());
        TextAfter(f, colourText, colourText.size() - entry.afterColor.size(), colourOffset, false,
                  false, "DamageColorThresholds " + what);
        ColourComponents(f, colourText, colourOffset, "DamageColorThresholds " + what);
    }
}

// The colour list is used only while UseColorThresholds is on, and colours
// nothing while it is empty.
void ThresholdSwitch(const LoadReport& load, const TextPass& pass, std::vector<Finding>& findings) {
    const auto line = [&](const char* key) {
        const auto found = pass.keyLines.find({"DamagePopup", key});
        return found == pass.keyLines.end() ? KeyLine{} : found->second;
    };
    const KeyLine useLine = line("UseColorThresholds");
    const KeyLine listLine = line("DamageColorThresholds");
    if (load.useThresholds && load.table.empty()) {
        // The finding goes to the switch if the file sets it, and otherwise to the list.
        const KeyLine at = useLine.line != 0 ? useLine : listLine;
        findings.push_back(Finding{Kind("thresholds-unused"), at.line, 0, 0,
                                   "UseColorThresholds is on, but DamageColorThresholds has no "
                                   "entry: every number takes `Color`",
                                   "add entries such as `30:255,255,255,255 | 999:255,220,20,20`"});
    } else if (!load.useThresholds && !load.table.empty()) {
        const KeyLine at = useLine.line != 0 ? useLine : listLine;
        findings.push_back(
            Finding{Kind("thresholds-unused"), at.line, 0, 0,
                    std::string("DamageColorThresholds is not used while UseColorThresholds is ") +
                        (useLine.line != 0 ? "0" : "missing (its default is 0)"),
                    "write `UseColorThresholds = 1` in [DamagePopup] to colour numbers by damage"});
    }
}

}  // namespace

void CheckValues(const LoadReport& load, const TextPass& pass, std::vector<Finding>& findings) {
    for (const KeyOutcome& key : load.keys) {
        // A key that isn't in the file has no text to check and no line to mark.
        if (key.origin == SettingOrigin::Missing) {
            continue;
        }
        const auto where = pass.keyLines.find({key.section, key.key});
        KeyFindings f(key, where == pass.keyLines.end() ? KeyLine{} : where->second, findings);
        const bool number = key.type == SettingType::Bool || key.type == SettingType::Int ||
                            key.type == SettingType::Float;
        if (key.origin == SettingOrigin::Unreadable || key.origin == SettingOrigin::FallbackColor) {
            Unreadable(f);
        } else if (key.origin == SettingOrigin::Clamped) {
            Clamped(f);
        }
        // textRead is used only for values the plug-in took from the file. A value it couldn't
        // read has its own finding, and a second one about the text after it would only confuse. A
        // clamped value can get both: it is out of range and may have text after it.
        const bool read = key.origin == SettingOrigin::File || key.origin == SettingOrigin::Clamped;
        if (read && (number || key.type == SettingType::Color)) {
            TextAfter(f, key.text, key.textRead, 0, key.type == SettingType::Float,
                      key.type != SettingType::Float && key.type != SettingType::Color, f.Entry());
        }
        if (read && key.type == SettingType::Color) {
            ColourComponents(f, key.text, 0, f.Entry());
        }
        if (key.type == SettingType::String) {
            CommentInValue(f);
        }
        if (key.type == SettingType::ColorList) {
            Thresholds(f, load);
        }
    }
    // This needs both keys at once, so it runs once after the loop, and also when either key is
    // missing from the file.
    ThresholdSwitch(load, pass, findings);
}

}  // namespace check
