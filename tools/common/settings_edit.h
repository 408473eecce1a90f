#pragma once
// Changing one setting in the text of a settings file and nothing else: the
// player's comments, order, spacing, line ends, byte-order mark, a missing
// final line feed and every other byte stay as they were.
//
// The text is the file's bytes as they are on disk. The plug-in reads them in
// Windows' text mode (a CR LF pair is a line feed, a Ctrl-Z byte ends the
// file) and takes the first entry of a key in its section, so the change
// goes where the plug-in looks:
//   - the entry the plug-in reads gets the new value in place; the key's
//     spelling and the spacing around '=' stay, and so does anything after
//     the old value that a blank sets apart and the plug-in still ignores
//     ("60 ; wide" becomes "80 ; wide"; "FontName = Arial ; big" loses all);
//   - a key the section lacks gets one line after the last entry of the
//     section's first block, written as the default file writes it (the key
//     padded to 20 columns, then "= ");
//   - a section the file lacks is added at the end, after a blank line;
//   - nothing is ever written after a Ctrl-Z byte.
// New lines end as the file's first line does (CR LF or LF; CR LF in a file
// without any).
//
// Typical use, with the save in common/file_save.h:
//
//   const tools::SettingsEdit edit = tools::ChangeSetting(
//       fileText, {"HealthBar", "BarWidth", tools::FloatValueText(80.0f)});
//   if (!edit.ok) { /* show edit.whyNot */ }
//   else if (edit.kind != tools::EditKind::Unchanged) { /* save edit.text */ }
//
// Several changes are several calls, each on the text the last one returned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d.h"
#include "settings/settings.h"

namespace tools {

// One setting to change. The value text goes into the file as it is given:
// make it with the ...ValueText functions below, which write each type so
// that the plug-in reads back exactly that value.
struct SettingChange {
    std::string section;  // "HealthBar": byte for byte, letter case included
    std::string key;      // "BarWidth"
    std::string value;    // "80"
};

enum class EditKind {
    Unchanged,     // the entry the plug-in reads holds the value already
    Replaced,      // that entry's value was replaced, in its line
    AddedLine,     // the section had no entry for the key: one line added
    AddedSection,  // the file had no such section: a block added at the end
};

struct SettingsEdit {
    bool ok = false;
    std::string whyNot;  // not ok: one line, such as "a value can't end in a blank"
    std::string text;    // ok: the whole new text (the old one when Unchanged)
    EditKind kind = EditKind::Unchanged;
    int line = 0;  // ok: the 1-based line of the new text that holds the entry
};

// The text with one setting changed. Not ok, with the reason, when the
// plug-in could not read the change back as given: a name or value with a
// line feed or a Ctrl-Z, a value that begins with a space or ends in a blank,
// a key that begins with '[', ';' or '#' or holds '=', a section name with
// ']'.
SettingsEdit ChangeSetting(std::string_view text, const SettingChange& change);

// Value texts that the plug-in reads back as exactly the value given.
std::string IntValueText(std::int32_t value);  // "400"
std::string BoolValueText(bool value);         // "1", "0"
// The shortest decimal text that reads back as the same float ("0.35",
// "1e+20", "inf", "nan").
std::string FloatValueText(float value);
std::string ColorValueText(D3DCOLOR color);  // "A,R,G,B", each 0-255
// "30:255,255,255,255 | 80:255,255,140,0"; the plug-in sorts the entries by
// bound when it reads them, and skips an entry whose bound is NaN.
std::string ColorListValueText(const std::vector<lumora::ColorThreshold>& list);
// Text values (FontName) are written as they are; ChangeSetting refuses the
// few the plug-in can't read back.

// The lines of a settings file that the plug-in reads: those before a
// Ctrl-Z byte, each as the byte offsets of its text in the file's bytes,
// without the line feed and the carriage return before it. A last line
// without a line feed is a line too; the line a Ctrl-Z cuts ends there.
struct SettingsLine {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<SettingsLine> ReadSettingsLines(std::string_view text);

// What the plug-in reads of a file's bytes, on every system: Windows' text
// mode, where CR LF becomes LF and a Ctrl-Z byte ends the text.
std::string AsWindowsTextMode(std::string_view raw);

// Where the plug-in stops reading: the first Ctrl-Z byte, else the end.
std::size_t ReadEnd(std::string_view text);

// "\r\n" or "\n": the line end of the text's first line; "\r\n" when it has
// none, as the plug-in writes its own file on Windows.
std::string_view LineEnding(std::string_view text);

}  // namespace tools
