/*
 * Turns one settings file's bytes into a Report and renders it as console text or JSON.
 * CheckSettings fills the Report from two independent readings of the same text, a scan for
 * problems and a simulated load, then merges their findings by line. The renderers only read that
 * Report: they look up a key's line in the scan's keyLines and a finding's source in the scan's
 * lines, so both readings must come from the same bytes. The text summary, the JSON status and
 * ExitStatus all rest on one tally of the findings.
 */
#include "check/report.h"

#include <algorithm>

#include "check/text_format.h"
#include "check/value_checks.h"
#include "settings/settings_file.h"

namespace check {
namespace {

using lumora::SettingOrigin;
using lumora::SettingType;
using lumora::ThresholdVerdict;

// The key table's columns, counted from 0: key, value and reason. The indents in ThresholdLines
// are literals chosen to match, so they have to move with these.
constexpr std::size_t kKeyColumn = 2;
constexpr std::size_t kValueColumn = 25;
constexpr std::size_t kReasonColumn = 43;
// An excerpt row adds five columns of frame and the line number to this. With 88, a mark just past
// the text and a number of up to six digits still fit in 100 columns.
constexpr std::size_t kExcerptColumns = 88;

// The value in use, not the text in the file. For a colour list it is the size of the table in
// load, because the key itself carries no list. JsonKey handles strings itself, since the quotes
// and the limit of 30 here suit only the console.
std::string ValueText(const KeyOutcome& key, const LoadReport& load) {
    switch (key.type) {
        case SettingType::Color:
            return ColorText(key.color);
        case SettingType::String:
            return "\"" + Shown(key.stored, 30) + "\"";
        case SettingType::ColorList:
            return load.table.empty() ? "none" : Plural(load.table.size(), "entry", "entries");
        default:
            return NumberText(key.type, key.used);
    }
}

// Pass the key's line for every origin but Missing, the one reason that doesn't print it. An empty
// value gets its own wording, as quoting it would show only a pair of quotes.
std::string ReasonText(const KeyOutcome& key, int line) {
    const std::string at = " (line " + std::to_string(line) + ")";
    switch (key.origin) {
        case SettingOrigin::File:
            return "from the file" + at;
        case SettingOrigin::Missing:
            return "default: the key is missing";
        case SettingOrigin::Unreadable:
            return key.text.empty() ? "default: the value is empty" + at
                                    : "default: \"" + Shown(key.text, 20) + "\" can't be read" + at;
        case SettingOrigin::Clamped:
            return "clamped from " + NumberText(key.type, key.read) + " to " +
                   NumberText(key.type, key.used) + at;
        case SettingOrigin::FallbackColor:
            return key.text.empty()
                       ? "fallback colour: the value is empty" + at
                       : "fallback colour: \"" + Shown(key.text, 20) + "\" can't be read" + at;
    }
    // Reached only by a value outside the cases above. Leaving out a default lets compilers that
    // warn about unhandled enumerators point here when an origin is added.
    return {};
}

// Writes two lists below the colour list's row: first each entry as the file gives it, kept or
// skipped with the reason, then the table the load ended up with. The table can be empty though
// entries were listed, when all were skipped; the second heading is then left out.
void ThresholdLines(const Report& report, std::string& out) {
    const LoadReport& load = report.load;
    for (const ThresholdOutcome& entry : load.thresholds) {
        const bool kept = entry.verdict == ThresholdVerdict::Kept;
        // Six spaces and nine columns of verdict put the entry at column 15, which is also the
        // indent for wrapped lines.
        out += Wrapped("      " + Padded(kept ? "kept" : "skipped", 9) + Shown(entry.entry, 50) +
                           (kept ? "" : " (" + WhySkipped(entry.verdict) + ")"),
                       std::string(15, ' '));
    }
    if (load.table.empty()) {
        return;
    }
    out += std::string("    the list in use, by damage") +
           (load.useThresholds ? ":" : " (unused while UseColorThresholds is 0):") + "\n";
    for (const lumora::ColorThreshold& entry : load.table) {
        // 6 + 19 = 25, so the colours stand under the values of the key table.
        out += "      " + Padded("up to " + FloatText(entry.MaxDamage), 19) +
               ColorText(entry.Color) + "\n";
    }
}

void KeyTable(const Report& report, std::string& out) {
    std::string section;
    for (const KeyOutcome& key : report.load.keys) {
        // A heading is written whenever the section changes, so the keys of one section must stand
        // next to each other in load.keys or its heading appears again.
        if (key.section != section) {
            section = key.section;
            out += "[" + section + "]\n";
        }
        const auto found = report.pass.keyLines.find({key.section, key.key});
        // 0 stands for a key the scan has no line for; ReasonText doesn't print it when the key is
        // missing.
        const int line = found == report.pass.keyLines.end() ? 0 : found->second.line;
        std::string row = std::string(kKeyColumn, ' ') + Padded(key.key, kValueColumn - kKeyColumn);
        const std::string value = ValueText(key, report.load);
        const std::string reason = ReasonText(key, line);
        // The value needs at least one blank before the reason. After a key that fits its column
        // the row is 25 wide, so a value of 17 columns stays (25 + 17 + 1 = 43) and one of 18
        // pushes the reason onto the next line.
        if (Columns(row) + Columns(value) + 1 > kReasonColumn) {
            out += row + value + "\n";
            row = std::string(kReasonColumn, ' ');
        } else {
            row = Padded(row + value, kReasonColumn);
        }
        out += Wrapped(row + reason, std::string(kReasonColumn + 2, ' '));
        if (key.type == SettingType::ColorList) {
            ThresholdLines(report, out);
        }
    }
}

// The line as a console shows it, and where in it each byte starts.
struct Excerpt {
    std::string text;
    std::vector<std::size_t> columnOf;  // by byte offset, one past the end included
};

// Replaces what a console can't show, and records for each byte of the line the column its
// replacement starts at. All bytes of one character share a column: after a leading BOM, bytes 0
// to 2 map to column 0 and byte 3 to column 5, the width of "<BOM>". A tab becomes a single space,
// so the mark below stays aligned whatever the console's tab stops.
Excerpt ShowLine(std::string_view line, bool firstLine) {
    Excerpt excerpt;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 1;
        std::string piece;
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if (firstLine && at == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") {
            piece = "<BOM>";
            length = 3;
        } else if (c == '\t') {
            piece = " ";
        } else if (c < 0x20 || c == 0x7F) {
            piece = "?";
        } else if (const std::size_t character = CharLength(line, at); character > 0) {
            length = character;
            piece.assign(line.substr(at, length));
        } else {
            piece = "?";
        }
        for (std::size_t i = 0; i < length; ++i) {
            excerpt.columnOf.push_back(columns);
        }
        excerpt.text += piece;
        columns += Columns(piece);
        at += length;
    }
    // The extra entry gives the column of the line's end. It lets a finding point just past the
    // last byte, and makes back() valid even for an empty line.
    excerpt.columnOf.push_back(columns);
    return excerpt;
}

// Columns [from, to) of a line as shown.
std::string ColumnSlice(const std::string& shown, std::size_t from, std::size_t to) {
    std::string slice;
    std::size_t column = 0;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const bool lead = (static_cast<unsigned char>(shown[at]) & 0xC0) != 0x80;
        if (lead && at > 0) {
            ++column;
        }
        if (column >= from && column < to) {
            slice += shown[at];
        }
    }
    return slice;
}

// Prints the line and, under it, a mark of "^" and "~". The finding's column and width are in
// bytes; they are limited to the line's size and then turned into columns through columnOf. A
// width of 0 prints the line without a mark.
void Excerpted(const std::string& line, const Finding& finding, std::size_t gutter,
               std::string& out) {
    const Excerpt excerpt = ShowLine(line, finding.line == 1);
    const std::size_t total = excerpt.columnOf.back();
    const std::size_t begin = std::min(finding.column, line.size());
    const std::size_t end = std::min(finding.column + finding.width, line.size());
    const std::size_t from = excerpt.columnOf[begin];
    // At least one column wide, so a finding at the very end of the line still gets its "^".
    const std::size_t to = std::max(excerpt.columnOf[end], from + 1);
    // A long line shows the stretch that holds the mark, cut with "...".
    std::size_t start = 0;
    if (total > kExcerptColumns && to + 3 > kExcerptColumns) {
        // Keeps up to 20 columns before the mark, but starts no later than needed to fill the row
        // with the line's tail. For total 200 and a mark at [100, 105), start is min(80, 115) =
        // 80. The subtraction can't wrap, because total is over 88 here.
        start = std::min(from > 20 ? from - 20 : 0, total + 3 - kExcerptColumns);
    }
    const std::string head = start > 0 ? "..." : "";
    const std::size_t room = kExcerptColumns - head.size();
    const bool cutEnd = total - start > room;
    // Leaves three columns for the closing dots. In the example above room is 85 and shownEnd 162,
    // so the row is 3 + 82 + 3 = 88 columns.
    const std::size_t shownEnd = cutEnd ? start + room - 3 : total;
    std::string number = std::to_string(finding.line);
    // The gutter must be at least as wide as the number, or the unsigned subtraction wraps.
    // TextReport sizes it for the last line, and Diagnostic only comes here for lines that exist.
    number.insert(0, gutter - number.size(), ' ');
    out += "  " + number + " | " + head + ColumnSlice(excerpt.text, start, shownEnd) +
           (cutEnd ? "..." : "") + "\n";
    if (finding.width > 0) {
        const std::size_t markFrom = std::min(from, shownEnd) - start + head.size();
        // A mark that runs beyond the cut ends under the first closing dot. In the example the
        // mark covers [23, 28) of the row: "^" and four "~".
        const std::size_t markTo = std::min(to, shownEnd + 1) - start + head.size();
        out += "  " + std::string(gutter, ' ') + " | " + std::string(markFrom, ' ') + "^" +
               std::string(markTo > markFrom + 1 ? markTo - markFrom - 1 : 0, '~') + "\n";
    }
}

void Diagnostic(const Report& report, const Finding& finding, std::size_t gutter,
                std::string& out) {
    const std::string where =
        report.path + (finding.line > 0 ? ":" + std::to_string(finding.line) : "") + ": ";
    out += Wrapped(where + SeverityName(finding.kind->severity) + ": " + finding.message + " [" +
                       finding.kind->name + "]",
                   "    ");
    if (finding.line > 0 && finding.line <= static_cast<int>(report.pass.lines.size())) {
        Excerpted(report.pass.lines[finding.line - 1], finding, gutter, out);
    }
    if (!finding.note.empty()) {
        out += Wrapped("  note: " + finding.note, "        ");
    }
}

// --- JSON -------------------------------------------------------------------

const char* OriginName(SettingOrigin origin) {
    switch (origin) {
        case SettingOrigin::File:
            return "file";
        case SettingOrigin::Missing:
            return "missing";
        case SettingOrigin::Unreadable:
            return "unreadable";
        case SettingOrigin::Clamped:
            return "clamped";
        case SettingOrigin::FallbackColor:
            return "fallback-colour";
    }
    return "";
}

const char* TypeName(SettingType type) {
    switch (type) {
        case SettingType::Bool:
            return "bool";
        case SettingType::Int:
            return "int";
        case SettingType::Float:
            return "float";
        case SettingType::Color:
            return "colour";
        case SettingType::String:
            return "text";
        case SettingType::ColorList:
            return "colour-list";
    }
    return "";
}

// Optional members appear only where they mean something: "line" when the scan found the key,
// "text" unless the key is missing, "read" for a clamped value, "min" and "max" for a bounded one.
std::string JsonKey(const Report& report, const KeyOutcome& key) {
    const auto found = report.pass.keyLines.find({key.section, key.key});
    std::string out = "    {\"section\": " + JsonString(key.section) +
                      ", \"key\": " + JsonString(key.key) + ", \"type\": \"" + TypeName(key.type) +
                      "\", \"value\": ";
    // The value is a JSON string for every type, numbers included. A colour list gives its entry
    // count here; the entries themselves are in JsonThresholds.
    out += key.type == SettingType::String
               ? JsonString(key.stored)
               : JsonString(key.type == SettingType::ColorList
                                ? std::to_string(report.load.table.size())
                                : ValueText(key, report.load));
    out += ", \"origin\": \"" + std::string(OriginName(key.origin)) + "\"";
    if (found != report.pass.keyLines.end()) {
        out += ", \"line\": " + std::to_string(found->second.line);
    }
    if (key.origin != SettingOrigin::Missing) {
        out += ", \"text\": " + JsonString(key.text);
    }
    if (key.origin == SettingOrigin::Clamped) {
        out += ", \"read\": " + JsonString(NumberText(key.type, key.read));
    }
    if (key.bounded) {
        out += ", \"min\": " + JsonString(NumberText(key.type, key.lo)) +
               ", \"max\": " + JsonString(NumberText(key.type, key.hi));
    }
    return out + "}";
}

// Ends with a comma and a line break, so another member has to follow it in JsonReport.
std::string JsonThresholds(const LoadReport& load) {
    const auto entry = [](const ThresholdOutcome& outcome) {
        const bool kept = outcome.verdict == ThresholdVerdict::Kept;
        return "{\"entry\": " + JsonString(outcome.entry) +
               ", \"kept\": " + (kept ? "true" : "false") +
               (kept ? "" : ", \"why\": " + JsonString(WhySkipped(outcome.verdict))) + "}";
    };
    const auto used = [](const lumora::ColorThreshold& threshold) {
        return "{\"upTo\": " + JsonString(FloatText(threshold.MaxDamage)) +
               ", \"colour\": " + JsonString(ColorText(threshold.Color)) + "}";
    };
    return "  \"thresholds\": {\"entries\": " + JsonList(load.thresholds, entry) +
           ", \"used\": " + (load.useThresholds ? "true" : "false") +
           ", \"list\": " + JsonList(load.table, used) + "},\n";
}

std::string JsonFinding(const Report& report, const Finding& finding) {
    std::string out = "    {\"check\": " + JsonString(finding.kind->name) + ", \"severity\": \"" +
                      SeverityName(finding.kind->severity) + "\"";
    if (finding.line > 0) {
        out += ", \"line\": " + std::to_string(finding.line);
        if (finding.width > 0 && finding.line <= static_cast<int>(report.pass.lines.size())) {
            const std::string& line = report.pass.lines[finding.line - 1];
            const std::size_t column =
                Columns(std::string_view(line).substr(0, std::min(finding.column, line.size())));
            // The finding holds a byte offset from 0, while JSON gives a column from 1: offset 4
            // after plain letters becomes column 5.
            out += ", \"column\": " + std::to_string(column + 1);
        }
    }
    out += ", \"message\": " + JsonString(finding.message);
    if (!finding.note.empty()) {
        out += ", \"note\": " + JsonString(finding.note);
    }
    return out + "}";
}

}  // namespace

Report CheckSettings(const std::string& path, const SettingsBytes& bytes) {
    Report report;
    report.path = path;
    report.pass = ScanText(bytes);
    report.load = ExplainLoad(lumora::IniTextSource(bytes.text));
    // Has to come before CheckValues, because the assignment replaces the whole list.
    report.findings = report.pass.findings;
    CheckValues(report.load, report.pass, report.findings);
    // Findings without a line (0) come first. The sort is stable, so those on the same line keep
    // the order in which they were found.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

Tally TallyOf(const Report& report) {
    Tally tally;
    for (const Finding& finding : report.findings) {
        Count(finding.kind->severity, tally);
    }
    return tally;
}

int ExitStatus(const Report& report) { return ExitStatus(TallyOf(report)); }

std::string TextReport(const Report& report) {
    std::string out = report.path + ": the settings Lumora will use\n\n";
    KeyTable(report, out);
    out += "\n";
    const std::size_t gutter =
        std::to_string(std::max<std::size_t>(report.pass.lines.size(), 1)).size();
    for (const Finding& finding : report.findings) {
        Diagnostic(report, finding, gutter, out);
    }
    const Tally tally = TallyOf(report);
    std::string summary = report.path + ": ";
    if (report.findings.empty()) {
        summary += "no problems: the plug-in reads the file as written";
    } else {
        // Errors only when there are some: most files have none to speak of.
        summary += (tally.errors > 0 ? Plural(tally.errors, "error", "errors") + ", " : "") +
                   Plural(tally.warnings, "warning", "warnings") + ", " +
                   Plural(tally.infos, "info", "infos") +
                   (ExitStatus(tally) != 0 ? ": the plug-in doesn't do all that the file says"
                                           : ": the plug-in reads the file as meant");
    }
    // Without findings, the blank line after the key table already sets off the summary.
    if (!report.findings.empty()) {
        out += "\n";
    }
    return out + Wrapped(summary, "    ");
}

std::string JsonReport(const Report& report) {
    const Tally tally = TallyOf(report);
    const auto key = [&](const KeyOutcome& outcome) { return JsonKey(report, outcome); };
    const auto finding = [&](const Finding& found) { return JsonFinding(report, found); };
    return "{\n  \"file\": " + JsonString(report.path) +
           ",\n  \"status\": " + std::to_string(ExitStatus(tally)) +
           ",\n  \"keys\": " + JsonList(report.load.keys, key, "  ") + ",\n" +
           JsonThresholds(report.load) +
           "  \"findings\": " + JsonList(report.findings, finding, "  ") +
           ",\n  \"errors\": " + std::to_string(tally.errors) +
           ",\n  \"warnings\": " + std::to_string(tally.warnings) +
           ",\n  \"infos\": " + std::to_string(tally.infos) + "\n}\n";
}

std::string TextError(const NoReport& error) {
    return "lumora-check: " + error.path + ": " + error.whyNot + "\n";
}

// Status 2 is fixed here and stays apart from the 0 and 1 of a finished report. The subject
// becomes a member name without escaping, so it must be a plain word.
std::string JsonError(const NoReport& error) {
    return "{\n  \"" + std::string(error.subject) + "\": " + JsonString(error.path) +
           ",\n  \"status\": 2,\n  \"error\": " + JsonString(error.whyNot) + "\n}\n";
}

}  // namespace check
