/*
 * Repairs a settings text in rounds of check and rewrite. FixSettings checks the current text,
 * passes its findings in order to TryFix, takes the first repair that changes the text and starts
 * over, because the places the other findings name may have shifted. Round carries one round's
 * text, report and line table to the function for each kind of finding, which answers with an
 * Attempt: the whole new text and a record of the change, or the reason for leaving it. The round
 * that repairs nothing supplies the findings left. TextFixes and UnifiedDiff only turn the result
 * into text, and nothing here writes a file.
 */
#include "check/fixes.h"

#include <algorithm>

#include "check/load_report.h"
#include "check/nearest.h"
#include "check/report.h"
#include "check/text_format.h"
#include "common/settings_edit.h"
#include "settings/settings_file.h"

namespace check {
namespace {

using lumora::IniLine;
using lumora::IniLineKind;
using lumora::SettingOrigin;
using lumora::SettingType;

// Both marks are matched as raw UTF-8 bytes, so a no-break space that an 8-bit code page writes as
// the single byte A0 is not found by the second.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
// Every fix resolves a finding, so this many rounds is never reached by a
// file a player writes; it only bounds the work on a hostile one.
constexpr int kMaxFixes = 10000;
// Lines of context around each change in a diff.
constexpr int kDiffContext = 3;

// A fix found for one finding, or why there is none.
struct Attempt {
    // Tells which members count: raw and fix when true, whyNot when false.
    bool fixed = false;
    std::string raw;  // fixed: the whole new text
    AppliedFix fix;
    std::string whyNot;  // not fixed
};

Attempt NotFixed(std::string whyNot) {
    Attempt attempt;
    attempt.whyNot = std::move(whyNot);
    return attempt;
}

// One round: the text, what the checker makes of it, and its lines.
struct Round {
    // The text and the report are borrowed, and the views Line returns point into the text. Once
    // the caller assigns a new text, this round must not be used again.
    const std::string& raw;
    const Report& report;
    std::vector<tools::SettingsLine> lines;

    // Lines count from 1. Number 0, which stands for the file as a whole, and numbers past the end
    // give an empty view instead of reading outside the table.
    std::string_view Line(int number) const {
        if (number < 1 || static_cast<std::size_t>(number) > lines.size()) {
            return {};
        }
        const tools::SettingsLine& line = lines[static_cast<std::size_t>(number) - 1];
        return std::string_view(raw).substr(line.begin, line.end - line.begin);
    }

    // The section the reader is in at the line.
    std::string SectionAt(int number) const {
        std::string section;
        for (int i = 1; i < number; ++i) {
            const IniLine parsed = lumora::ClassifyIniLine(Line(i));
            if (parsed.kind == IniLineKind::Header) {
                section.assign(parsed.name);
            }
        }
        return section;
    }

    // The line of the entry the plug-in uses for the key; 0 when none.
    int KeyLine(const std::string& section, const std::string& key) const {
        // The map knows just the entry in force for a section and key, not each line that names
        // the key. 0 can mean none because lines count from 1.
        const auto found = report.pass.keyLines.find({section, key});
        return found == report.pass.keyLines.end() ? 0 : found->second.line;
    }

    // The text with count bytes at offset `at` of the line replaced.
    Attempt Replaced(int number, std::size_t at, std::size_t count, std::string_view with,
                     const char* check, std::string what) const {
        // Unlike Line, this indexes without a check, so the number must be a line of this round,
        // and `at` plus count must stay within that line. A count of 0 inserts, and an empty
        // replacement deletes.
        const tools::SettingsLine& line = lines[static_cast<std::size_t>(number) - 1];
        Attempt attempt;
        attempt.fixed = true;
        // The line's offset is turned into one of the whole text. With a line that begins at 40,
        // `at` 5 and count 1, bytes 0 to 44 are kept, the replacement follows, and the rest goes
        // on from byte 46. Line endings and the other lines are carried over byte for byte.
        attempt.raw = raw.substr(0, line.begin + at);
        attempt.raw.append(with).append(raw.substr(line.begin + at + count));
        // Both texts start as the old line. `after` then gets the same replacement at the same
        // offset, so the line shown agrees with the line in the new text.
        attempt.fix = AppliedFix{check, number, std::move(what), std::string(Line(number)),
                                 std::string(Line(number))};
        attempt.fix.after.replace(at, count, with);
        return attempt;
    }
};

// Plain pointer subtraction, so part must be a view into the very bytes line views, such as a name
// ClassifyIniLine cut from it. A view of a copy would give a meaningless offset.
std::size_t OffsetIn(std::string_view line, std::string_view part) {
    return static_cast<std::size_t>(part.data() - line.data());
}

// UTF-16 with its byte-order mark, as single bytes when every character is
// ASCII; nothing, with the reason, when one isn't.
Attempt FromUtf16(const Round& round) {
    const std::string& raw = round.raw;
    // The first byte alone tells the byte order: FE means the high byte of each pair comes first,
    // anything else is read as low byte first. That suffices because TryFix comes here only for a
    // text the checker found to be UTF-16.
    const bool bigEndian = raw[0] == '\xFE';
    // Tested before the loop, which takes bytes in pairs and would otherwise meet half a character
    // at the end.
    if (raw.size() % 2 != 0) {
        return NotFixed("its length is an odd number of bytes, so it is no whole UTF-16 text");
    }
    Attempt attempt;
    // Starts at 2 to pass over the mark itself. In FF FE 41 00 the pair at 2 has low byte 41 and
    // high byte 00, which gives the single byte `A`.
    for (std::size_t at = 2; at < raw.size(); at += 2) {
        const unsigned char high = static_cast<unsigned char>(raw[bigEndian ? at : at + 1]);
        const unsigned char low = static_cast<unsigned char>(raw[bigEndian ? at + 1 : at]);
        // One character beyond ASCII refuses the whole conversion, and the part written so far is
        // dropped with the attempt. A half-converted text is never returned.
        if (high != 0 || low > 0x7F) {
            return NotFixed(
                "it holds characters beyond ASCII, which can't all be written as the single bytes "
                "the plug-in reads; save it as UTF-8 or ANSI yourself");
        }
        attempt.raw += static_cast<char>(low);
    }
    attempt.fixed = true;
    // The repair concerns the file as a whole, so its line is 0 and there is no line before or
    // after. TextFixes prints no pair of lines for it.
    attempt.fix =
        AppliedFix{"utf16", 0, "written again as the single-byte text Lumora reads", "", ""};
    return attempt;
}

Attempt ByteOrderMark(const Round& round) {
    return round.Replaced(1, 0, kByteOrderMark.size(), "", "byte-order-mark",
                          "the byte-order mark is removed, so the header is seen");
}

Attempt UnclosedHeader(const Round& round, const Finding& finding) {
    const std::string_view line = round.Line(finding.line);
    const IniLine header = lumora::ClassifyIniLine(line);
    // The bracket goes in right after the name, with nothing removed, so whatever follows on the
    // line stays behind it. For `[Bars` the name is the four bytes at offset 1, and the `]` lands
    // at offset 5.
    return round.Replaced(finding.line, OffsetIn(line, header.name) + header.name.size(), 0, "]",
                          "unclosed-header", "`]` is added");
}

// A header that is its section's name but for letter case and blanks.
Attempt SectionName(const Round& round, const Finding& finding) {
    const std::string_view line = round.Line(finding.line);
    const IniLine header = lumora::ClassifyIniLine(line);
    if (!header.closed) {
        return NotFixed("the header has no `]`, so where its name was meant to end can't be told");
    }
    // Both names are compared in lower case and without blanks, but the spelling written is the
    // one from LoaderSections. Just the bytes of the name are replaced, so the brackets and any
    // text after them stay as they were.
    for (const std::string& section : LoaderSections()) {
        if (LowerWithoutBlanks(header.name) == LowerWithoutBlanks(section)) {
            return round.Replaced(finding.line, OffsetIn(line, header.name), header.name.size(),
                                  section, "section-name",
                                  "`[" + Shown(header.name) + "]` becomes `[" + section + "]`");
        }
    }
    return NotFixed("`[" + Shown(header.name) +
                    "]` may be a typo, or a section of your own that Lumora is meant to ignore");
}

// A tab or another blank between a key and its '='.
Attempt BlankBeforeEquals(const Round& round, const Finding& finding) {
    const std::string_view line = round.Line(finding.line);
    const IniLine entry = lumora::ClassifyIniLine(line);
    // The key is taken from where the entry's name starts up to the marked blank, not from
    // entry.name as a whole. In `Width`, tab, `= 5` the name starts at 0 and the finding's column
    // is 5, which gives `Width`.
    const std::size_t keyAt = OffsetIn(line, entry.name);
    const std::string key(line.substr(keyAt, finding.column - keyAt));
    const std::string section = round.SectionAt(finding.line);
    // The repair would bring this line into force as an entry for a key that has one already. That
    // would only trade this finding for a duplicate, so the line is left alone.
    if (const int set = round.KeyLine(section, key); set != 0) {
        return NotFixed("`" + key + "` is set already on line " + std::to_string(set) +
                        ", which Lumora uses; which one you meant only you know");
    }
    // Keeps one space from becoming two. A tab directly before `=` is replaced by a space, while a
    // tab followed by a space is just removed.
    const bool spaceFollows =
        finding.column + finding.width < line.size() && line[finding.column + finding.width] == ' ';
    return round.Replaced(finding.line, finding.column, finding.width, spaceFollows ? "" : " ",
                          "blank-before-equals", "only spaces stand between `" + key + "` and `=`");
}

// A key its section doesn't have, with one key of the section nearest to it.
Attempt UnknownKey(const Round& round, const Finding& finding) {
    const std::string_view line = round.Line(finding.line);
    const IniLine entry = lumora::ClassifyIniLine(line);
    const std::string name(entry.name);
    const std::string section = round.SectionAt(finding.line);
    if (name.empty()) {
        return NotFixed("there is no key to correct");
    }
    std::string spelling;
    // The name may be a key of some other section, put under the wrong header. This is asked
    // before looking for near names, so that a correctly spelled key isn't bent into a similar one
    // of this section. The reader's own section is taken off the list first, since only the others
    // speak against a repair here.
    std::vector<std::string> elsewhere = SectionsWithKey(name, &spelling);
    std::erase(elsewhere, section);
    if (!elsewhere.empty()) {
        return NotFixed("`" + spelling + "` is read in [" + elsewhere.front() +
                        "]; whether the line belongs there can't be told");
    }
    // Exactly one nearest key allows a repair. None and several each get their own reason, and
    // with several the first two are named.
    const std::vector<std::string> nearest = NearestNames(name, KeysOf(section));
    if (nearest.empty()) {
        return NotFixed("no key of [" + section + "] is near enough to tell which one was meant");
    }
    if (nearest.size() > 1) {
        return NotFixed("`" + nearest[0] + "` and `" + nearest[1] +
                        "` are as near, so which one was meant can't be told");
    }
    // Renaming the line to a key that is in force already would make a duplicate, and choosing
    // between the two values is the player's business.
    if (const int set = round.KeyLine(section, nearest[0]); set != 0) {
        return NotFixed("`" + nearest[0] + "` is set already on line " + std::to_string(set) +
                        ", which Lumora uses; which value you meant only you know");
    }
    return round.Replaced(finding.line, OffsetIn(line, entry.name), entry.name.size(), nearest[0],
                          "unknown-key", Ticked(name) + " becomes `" + nearest[0] + "`");
}

// A number out of range becomes the bound Lumora uses, unless text glued to
// it leaves the number meant in doubt ("0,5" may mean 0.5 or 0).
Attempt OutOfRange(const Round& round, const Finding& finding) {
    // The finding holds no key, so the outcome is found by its line: a clamped key whose entry in
    // force stands where the finding points.
    for (const KeyOutcome& key : round.report.load.keys) {
        if (key.origin != SettingOrigin::Clamped ||
            round.KeyLine(key.section, key.key) != finding.line) {
            continue;
        }
        // What follows the part read as a number decides. For `900 px` the rest starts with a
        // space, so 900 is taken as the number meant. For `900px` the rest starts with `p`, and
        // the value is left alone.
        const std::string_view after = std::string_view(key.text).substr(key.textRead);
        if (!after.empty() && after.front() != ' ' && after.front() != '\t') {
            return NotFixed("`" + Shown(key.text) + "` may mean another number than `" +
                            Shown(key.text.substr(0, key.textRead)) + "`");
        }
        // key.used is the value after clamping. It is written in the form of the key's type, so an
        // integer key doesn't get a fraction.
        const std::string bound = key.type == SettingType::Float
                                      ? tools::FloatValueText(static_cast<float>(key.used))
                                      : tools::IntValueText(static_cast<std::int32_t>(key.used));
        // Only an edit that replaced an existing value counts. A refused edit, or one of another
        // kind, leaves the loop for the general reason below.
        const tools::SettingsEdit edit =
            tools::ChangeSetting(round.raw, {key.section, key.key, bound});
        if (!edit.ok || edit.kind != tools::EditKind::Replaced) {
            break;
        }
        Attempt attempt;
        attempt.fixed = true;
        attempt.raw = edit.text;
        // The bound may be longer or shorter than the old value, so the old line table no longer
        // fits. The new text is split again, and the same line number is looked up in it.
        const std::vector<tools::SettingsLine> lines = tools::ReadSettingsLines(edit.text);
        const tools::SettingsLine& line = lines[static_cast<std::size_t>(finding.line) - 1];
        attempt.fix = AppliedFix{"out-of-range", finding.line,
                                 key.key + " is set to " + bound + ", the bound Lumora uses",
                                 std::string(round.Line(finding.line)),
                                 edit.text.substr(line.begin, line.end - line.begin)};
        return attempt;
    }
    return NotFixed("the value can't be told apart from the text around it");
}

// Why a kind of finding is never repaired: its intent is not certain. marked
// is the text the finding marks in its line.
std::string NeverFixed(const Finding& finding, std::string_view marked) {
    // The reasons are matched by the name of the kind. A kind not listed here falls through to the
    // general sentence at the end, so a new one needs its own branch to say more.
    const std::string_view check = finding.kind->name;
    const std::string quoted = Ticked(marked);
    if (check == "byte-order-mark-harmless") {
        return "it hides nothing here";
    }
    if (check == "end-of-file-byte" || check == "end-of-file-byte-harmless") {
        return "what follows it has never been read; removing the byte brings it into force, "
               "which only you can judge";
    }
    if (check == "not-an-entry") {
        return "it may be a comment without its `;` or an entry without its `=`";
    }
    if (check == "unknown-section") {
        return "no section is near enough to tell which one was meant";
    }
    if (check == "outside-section") {
        return "which section each entry belongs in can't be told";
    }
    if (check == "duplicate-key") {
        return "which of the two values you meant only you know";
    }
    if (check == "unreadable-value") {
        return "what the value was meant to be can't be told from the text";
    }
    if (check == "text-after-value") {
        return "whether " + quoted +
               " was meant as part of the value (`1,5` for 1.5) can't be told";
    }
    if (check == "colour-component") {
        return quoted + " may mean 255, or the low 8 bits Lumora takes";
    }
    if (check == "comment-in-value") {
        return "a name may hold `;` or `#` itself";
    }
    if (check == "threshold-skipped") {
        return "what the entry was meant to say can't be told";
    }
    if (check == "thresholds-unused") {
        return "whether numbers take colours by damage is your choice";
    }
    return "its intent is not certain";
}

// Names are compared whole, so `byte-order-mark` doesn't catch `byte-order-mark-harmless`. A kind
// without a repair function ends at NeverFixed.
Attempt TryFix(const Round& round, const Finding& finding) {
    const std::string_view check = finding.kind->name;
    if (check == "utf16") {
        return FromUtf16(round);
    }
    if (check == "byte-order-mark") {
        return ByteOrderMark(round);
    }
    if (check == "unclosed-header") {
        return UnclosedHeader(round, finding);
    }
    if (check == "section-name") {
        return SectionName(round, finding);
    }
    if (check == "blank-before-equals") {
        return BlankBeforeEquals(round, finding);
    }
    if (check == "unknown-key") {
        return UnknownKey(round, finding);
    }
    if (check == "out-of-range") {
        return OutOfRange(round, finding);
    }
    // substr throws when its start lies past the end, so the column is held to the line's length.
    // For a finding about the whole file the line is empty and so is the marked text. A width that
    // reaches too far is simply cut.
    const std::string_view line = round.Line(finding.line);
    return NotFixed(
        NeverFixed(finding, line.substr(std::min(finding.column, line.size()), finding.width)));
}

SettingsBytes BytesOf(const std::string& raw) {
    SettingsBytes bytes;
    bytes.raw = raw;
    // The checker takes a file's bytes in several forms, so for a text held in memory the other
    // two are worked out from raw. endOfFile stays empty when ReadEnd reaches the end of the text,
    // and otherwise holds the place where reading stops.
    bytes.text = tools::AsWindowsTextMode(raw);
    const std::size_t end = tools::ReadEnd(raw);
    bytes.endOfFile = end == raw.size() ? std::nullopt : std::optional<std::size_t>(end);
    return bytes;
}

// A line of the file as a fix shows it: a tab as \t, other control bytes
// as \xNN, the byte-order mark as <BOM>, a no-break space as <NBSP>, so
// that a fix of what the eye can't see shows.
std::string ShownLine(std::string_view line, int number) {
    const bool marked = number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    std::string shown =
        (marked ? "<BOM>" : "") + Shown(marked ? line.substr(kByteOrderMark.size()) : line, 80);
    // Runs after Shown and so relies on it to leave these two bytes as they are. The search can go
    // on from the same place because `<NBSP>` doesn't contain them.
    for (std::size_t at = shown.find(kNoBreakSpace); at != std::string::npos;
         at = shown.find(kNoBreakSpace, at)) {
        shown.replace(at, kNoBreakSpace.size(), "<NBSP>");
    }
    return shown;
}

// "Lumora.ini:5", or the path alone for the file as a whole.
std::string Where(const std::string& path, int line) {
    std::string where = path;
    if (line > 0) {
        where += ':';
        where += std::to_string(line);
    }
    return where;
}

// Each piece keeps its line feed, so a last line without one can be told apart: `a\nb` gives `a\n`
// and `b`. A final line feed adds no empty line, and an empty text gives none. The views point
// into the text, which must outlive them.
std::vector<std::string_view> DiffLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

void DiffLine(char mark, std::string_view line, std::string& out) {
    out += mark;
    out.append(line);
    // Patch tools expect this marker after a line that has no line feed, for otherwise the change
    // couldn't be applied byte for byte.
    if (line.empty() || line.back() != '\n') {
        out += "\n\\ No newline at end of file\n";
    }
}

}  // namespace

FixOutcome FixSettings(const std::string& path, const SettingsBytes& bytes) {
    FixOutcome outcome;
    outcome.raw = bytes.raw;
    outcome.before = bytes.raw;
    // Runs one round more than the bound. In that last round no repair is taken, so its findings
    // go to outcome.left. Two repairs need three rounds, the third of which finds nothing to
    // change.
    for (int fixes = 0; fixes <= kMaxFixes; ++fixes) {
        const Report report = CheckSettings(path, BytesOf(outcome.raw));
        const Round round{outcome.raw, report, tools::ReadSettingsLines(outcome.raw)};
        // Reasons gathered in an earlier round belong to an older text. Only the list of the final
        // round survives.
        outcome.left.clear();
        bool fixed = false;
        for (const Finding& finding : report.findings) {
            Attempt attempt = TryFix(round, finding);
            // A repair that gives the same text again isn't taken, since the next round would find
            // and repeat it until the bound.
            if (attempt.fixed && attempt.raw != outcome.raw && fixes < kMaxFixes) {
                // The diff splits lines at single line-feed bytes, which would tear UTF-16 pairs
                // apart. Comparing from the converted text shows the later repairs line by line.
                if (attempt.fix.check == "utf16") {
                    outcome.before = attempt.raw;
                }
                outcome.fixes.push_back(std::move(attempt.fix));
                outcome.raw = std::move(attempt.raw);
                fixed = true;
                // Assigning outcome.raw has changed the text under the round's views, so the
                // remaining findings must wait for the next check.
                break;
            }
            outcome.left.push_back(LeftFinding{finding, attempt.whyNot});
        }
        if (!fixed) {
            break;
        }
    }
    return outcome;
}

std::string TextFixes(const std::string& path, const FixOutcome& outcome) {
    std::string out;
    for (const AppliedFix& fix : outcome.fixes) {
        const std::string where = Where(path, fix.line);
        out += Wrapped(where + ": fixed: " + fix.what + " [" + fix.check + "]", "    ");
        // Whole-file repairs have no line to show. The others print theirs before and after, as
        // the text stood when the repair was made.
        if (fix.line > 0) {
            out += "  - " + ShownLine(fix.before, fix.line) + "\n";
            out += "  + " + ShownLine(fix.after, fix.line) + "\n";
        }
    }
    for (const LeftFinding& left : outcome.left) {
        const Finding& finding = left.finding;
        const std::string where = Where(path, finding.line);
        out += Wrapped(where + ": not fixed: " + left.whyNot + " [" + finding.kind->name + "]",
                       "    ");
    }
    return out;
}

std::string UnifiedDiff(const std::string& path, const std::string& before,
                        const std::string& after) {
    if (before == after) {
        return {};
    }
    const std::vector<std::string_view> old = DiffLines(before);
    const std::vector<std::string_view> now = DiffLines(after);
    std::string out = "--- " + path + "\n+++ " + path + "\n";
    // The fixes change lines in place, so line i of one is line i of the
    // other; a text whose lines don't pair up is shown as one change.
    if (old.size() != now.size()) {
        out +=
            "@@ -1," + std::to_string(old.size()) + " +1," + std::to_string(now.size()) + " @@\n";
        for (const std::string_view line : old) DiffLine('-', line, out);
        for (const std::string_view line : now) DiffLine('+', line, out);
        return out;
    }
    // From here on both texts have the same number of lines, so one index serves both.
    const int count = static_cast<int>(old.size());
    int at = 0;
    while (at < count) {
        if (old[at] == now[at]) {
            ++at;
            continue;
        }
        // A hunk: the changed lines with their context, joining changes
        // whose contexts meet.
        const int first = std::max(0, at - kDiffContext);
        // The window grows as changes are found in it. With changes at indices 10 and 16 the
        // second is still within 10 + 6 and joins the hunk. With 10 and 17 the first hunk ends
        // before index 14, and the second starts at 14, so they touch without sharing a line.
        int last = at;
        for (int i = at; i < count && i <= last + 2 * kDiffContext; ++i) {
            if (old[i] != now[i]) {
                last = i;
            }
        }
        const int end = std::min(count, last + kDiffContext + 1);
        // Diff ranges count from 1 and give a length. Both sides get the same range because lines
        // are only changed in place: indices 7 up to but not including 14 become `8,7`.
        const std::string range = std::to_string(first + 1) + "," + std::to_string(end - first);
        out += "@@ -" + range + " +" + range + " @@\n";
        for (int i = first; i < end; ++i) {
            if (old[i] == now[i]) {
                DiffLine(' ', old[i], out);
            } else {
                DiffLine('-', old[i], out);
                DiffLine('+', now[i], out);
            }
        }
        // Lines between the last change and the end were compared already and are equal, so the
        // search can go on past the context.
        at = end;
    }
    return out;
}

}  // namespace check
