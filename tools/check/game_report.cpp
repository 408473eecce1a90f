/*
 * Turns a finished GameReport into console text or into JSON, and examines nothing in the folder
 * itself. The text runs from the rows on the installation to the folder's findings, then the
 * report on each settings file, and closes with a verdict. The JSON is put together by hand from
 * small functions that each return one value, so commas and braces have to match across them. Both
 * forms read the same report and the same tally, so a new field or state usually needs a change in
 * both halves.
 */
#include "check/game_report.h"

#include "check/text_format.h"

namespace check {
namespace {

// With the two-space row indent, texts start 16 columns in, whatever the label.
constexpr std::size_t kLabelColumns = 14;
const std::string kRowIndent = "  ";
// Has to stay below kRowIndent: strings at namespace scope in one file are initialised in the
// order of their definitions, and this one takes its size from the other.
const std::string kTextIndent(kRowIndent.size() + kLabelColumns, ' ');

// A label too long for its column stands on a line of its own, so that it
// never runs into its text.
void Row(const std::string& label, const std::string& text, std::string& out) {
    // A label of exactly 14 columns counts as too long too: it would fill the column and leave no
    // space before the text.
    if (Columns(label) >= kLabelColumns) {
        out += Wrapped(kRowIndent + label, kTextIndent);
        out += Wrapped(kTextIndent + text, kTextIndent);
        return;
    }
    out += Wrapped(kRowIndent + Padded(label, kLabelColumns) + text, kTextIndent);
}

// Tells apart no loader, a DLL whose name isn't known, and a known loader. Folders are listed for
// the last alone, so that an unknown loader is not shown as reading an empty list.
std::string LoaderText(const AsiLoader& loader) {
    if (loader.dll.empty()) {
        return "none found";
    }
    if (loader.name.empty()) {
        return loader.dll + ", a loader lumora-check doesn't know";
    }
    std::vector<std::string> folders;
    for (const std::string& folder : loader.folders) {
        folders.push_back(folder.empty() ? "the game folder" : folder);
    }
    std::string list;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // The last folder is joined with "and", the ones between with commas: "", "scripts" and
        // "plugins" give "the game folder, scripts and plugins". Testing i == 0 first keeps a
        // single folder from getting an "and" before it.
        list += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    }
    return loader.dll + ", " + loader.name + ": reads " + list;
}

// Four states return early with what the file is, without a version or a reason for not loading.
// Lumora and Unidentified leave the switch for the longer line, where an unidentified copy gets a
// remark after its version and the reason for not loading comes last.
std::string CopyText(const GameReport& report, const PluginCopy& copy) {
    const std::string shown = ShownPath(report, copy.path);
    switch (copy.state) {
        case CopyState::Damaged:
            return shown + ": damaged or incomplete";
        case CopyState::NotADll:
            return shown + ": not a Windows DLL";
        case CopyState::OtherDll:
            return shown + ": not Lumora";
        case CopyState::Unreadable:
            return shown + ": " + copy.detail.substr(3);
        case CopyState::Unidentified:
        case CopyState::Lumora:
            break;
    }
    return shown + ", version " + (copy.version.empty() ? "unknown" : copy.version) +
           (copy.state == CopyState::Unidentified ? ", can't be told to be Lumora" : "") +
           (copy.whyNotLoaded.empty() ? "" : ": not loaded, " + copy.whyNotLoaded);
}

std::string ExecutableText(const Executable& executable) {
    // Shown for both verdicts that come from a word. For Unknown it goes unused, since
    // executable.word is then no reading of the file.
    const std::string word = "word " + BuildWordText(executable.word) + " at " + BuildAddressText();
    switch (executable.verdict) {
        case BuildVerdict::Accepted:
            return std::string("GTA San Andreas 1.0") +
                   (IsGameExecutableName(executable.path) ? "" : ", renamed") + " (" + word +
                   "): Lumora hooks into it";
        case BuildVerdict::Other:
            return word + ": not a build Lumora hooks into";
        case BuildVerdict::Unknown:
            return "build unknown: " + executable.whyUnknown;
    }
    return {};
}

// Names each import, then gives one result for them together. The order of the tests matters: a
// single unchecked DLL makes the result "not checked here", even beside failures, so "each one
// loads" appears only when each lookup was made and none failed. An empty import list would read
// as loading too, which is why the caller skips it.
std::string DllsText(const PluginCopy& copy) {
    std::string names;
    std::string failing;
    bool checked = true;
    for (std::size_t i = 0; i < copy.imports.size(); ++i) {
        names += (i == 0 ? "" : ", ") + copy.imports[i];
        // Imports and lookups are matched by index. An import past the end of lookups counts as
        // not checked, which keeps the access in range.
        const DllState state =
            i < copy.lookups.size() ? copy.lookups[i].state : DllState::NotChecked;
        checked = checked && state != DllState::NotChecked;
        if (state == DllState::Missing || state == DllState::CantLoad) {
            failing += (failing.empty() ? "" : ", ") + copy.imports[i] +
                       (state == DllState::Missing ? " is missing" : " can't be loaded");
        }
    }
    return names + ": " +
           (!checked          ? "not checked here"
            : failing.empty() ? "each one loads"
                              : failing);
}

void InstallationRows(const GameReport& report, std::string& out) {
    const Executable& executable = report.executable;
    if (executable.path.empty()) {
        Row("gta_sa.exe", "not here", out);
    } else {
        Row(FileNameOf(executable.path), ExecutableText(executable), out);
    }
    Row("ASI loader", LoaderText(report.loader), out);
    // Follows the loaded flag and not the number of copies: a folder with one copy that isn't
    // loaded gets that copy's row and the closing "none loaded" row as well.
    bool anyLoaded = false;
    for (const PluginCopy& copy : report.copies) {
        anyLoaded = anyLoaded || copy.loaded;
        Row("Lumora", CopyText(report, copy), out);
        // Settings and needed DLLs matter only for a copy that a loader picks up, so the other
        // copies end with their first row. JsonCopy makes the same distinction.
        if (!copy.loaded) {
            continue;
        }
        Row("  settings",
            ShownPath(report, copy.settings) + (copy.settingsExist ? "" : ", not there yet"), out);
        if (!copy.imports.empty()) {
            Row("  needs", DllsText(copy), out);
        }
    }
    if (!anyLoaded) {
        Row("Lumora", "none loaded from the game folder, scripts or plugins", out);
    }
}

// finding.kind has to be set: it is null by default and is followed here without a test, as in
// JsonFinding.
void Diagnostic(const GameFinding& finding, std::string& out) {
    out += Wrapped(finding.file + ": " + SeverityName(finding.kind->severity) + ": " +
                       finding.message + " [" + finding.kind->name + "]",
                   "    ");
    if (!finding.note.empty()) {
        out += Wrapped("  note: " + finding.note, "        ");
    }
}

std::string Summary(const GameReport& report) {
    const Tally tally = TallyOf(report);
    std::string summary = ShownPath(report, report.folder) + ": ";
    // The exit status decides, not the counts themselves, so the sentence agrees with what
    // ExitStatus makes of the same tally.
    if (ExitStatus(tally) == 0) {
        return summary + "everything is in place: Lumora should show in the game";
    }
    // Errors outweigh warnings in the wording: 1 error and 3 warnings say "won't", 0 errors and 3
    // warnings say "may not".
    return summary + Plural(tally.errors, "error", "errors") + ", " +
           Plural(tally.warnings, "warning", "warnings") + ", " +
           Plural(tally.infos, "info", "infos") + ": Lumora " +
           (tally.errors > 0 ? "won't" : "may not") +
           " show as it should; do what the notes above say";
}

// text, an object of its own, as a value nested in another.
std::string Nested(const std::string& text, const std::string& indent) {
    std::string out;
    // The first line gets no indent, as it follows a key or an indent the caller wrote, and a
    // final newline is dropped. With four spaces as indent, "{\n}\n" becomes "{\n    }": at goes
    // from 0 to 2 to 4, which is the text's size and ends the loop. Adding spaces after a newline
    // is harmless because JSON strings hold no raw newlines.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        out += (at == 0 ? "" : "\n" + indent) + text.substr(at, end - at);
        at = end + 1;
    }
    return out;
}

// These words are part of the JSON output, so changing one changes what its readers have to match.
// They go between quotes without escaping and must stay free of quotes and backslashes; the same
// holds for VerdictName and CopyStateName.
const char* DllStateName(DllState state) {
    switch (state) {
        case DllState::Loads:
            return "loads";
        case DllState::CantLoad:
            return "cant-load";
        case DllState::Missing:
            return "missing";
        case DllState::NotChecked:
            return "not-checked";
    }
    return "";
}

const char* VerdictName(BuildVerdict verdict) {
    switch (verdict) {
        case BuildVerdict::Accepted:
            return "accepted";
        case BuildVerdict::Other:
            return "other";
        case BuildVerdict::Unknown:
            return "unknown";
    }
    return "";
}

std::string JsonExecutable(const GameReport& report) {
    const Executable& executable = report.executable;
    if (executable.path.empty()) {
        return "null";
    }
    std::string out = "{\"file\": " + JsonString(ShownPath(report, executable.path)) +
                      ", \"build\": \"" + VerdictName(executable.verdict) + "\"";
    // Either "why" or "word" is present, never both, so that a reader can't take the default word
    // 0 for one found in the file.
    if (executable.verdict == BuildVerdict::Unknown) {
        out += ", \"why\": " + JsonString(executable.whyUnknown);
    } else {
        out += ", \"word\": \"" + BuildWordText(executable.word) + "\"";
    }
    return out + "}";
}

// Each DLL the copy imports, with what became of looking for it.
std::vector<std::pair<std::string, DllLookup>> ImportsOf(const PluginCopy& copy) {
    std::vector<std::pair<std::string, DllLookup>> imports;
    // Pairing each name with its lookup lets JsonList walk a single list. A missing lookup becomes
    // a default DllLookup, whose state is NotChecked, just as DllsText treats it.
    for (std::size_t i = 0; i < copy.imports.size(); ++i) {
        imports.emplace_back(copy.imports[i],
                             i < copy.lookups.size() ? copy.lookups[i] : DllLookup{});
    }
    return imports;
}

std::string JsonImport(const std::pair<std::string, DllLookup>& import) {
    const auto& [dll, lookup] = import;
    std::string out = "{\"dll\": ";
    out += JsonString(dll) + ", \"state\": \"" + DllStateName(lookup.state) + "\"";
    if (!lookup.where.empty()) {
        out += ", \"where\": " + JsonString(lookup.where);
    }
    return out + "}";
}

const char* CopyStateName(CopyState state) {
    switch (state) {
        case CopyState::Lumora:
            return "lumora";
        case CopyState::Unidentified:
            return "unidentified";
        case CopyState::Damaged:
            return "damaged";
        case CopyState::NotADll:
            return "not-a-dll";
        case CopyState::OtherDll:
            return "other-dll";
        case CopyState::Unreadable:
            return "unreadable";
    }
    return "";
}

std::string JsonLoader(const AsiLoader& loader) {
    if (loader.dll.empty()) {
        return "null";
    }
    std::string out = "{\"dll\": " + JsonString(loader.dll) +
                      ", \"name\": " + (loader.name.empty() ? "null" : JsonString(loader.name)) +
                      ", \"folders\": ";
    // A null here means that the folders aren't known, which an empty list would not say.
    if (loader.name.empty()) {
        return out + "null}";
    }
    return out +
           JsonList(loader.folders,
                    [](const std::string& folder) {
                        // The game folder is "" in the report and "." in the JSON, so that it
                        // reads as a path.
                        return JsonString(folder.empty() ? "." : folder);
                    }) +
           "}";
}

std::string JsonCopy(const GameReport& report, const PluginCopy& copy) {
    std::string out = "    {\"file\": " + JsonString(ShownPath(report, copy.path)) +
                      ", \"state\": \"" + CopyStateName(copy.state) + "\"" +
                      (copy.detail.empty() ? "" : ", \"detail\": " + JsonString(copy.detail)) +
                      ", \"version\": " + JsonString(copy.version) +
                      ", \"loaded\": " + (copy.loaded ? "true" : "false");
    // A copy that isn't loaded has no such keys at all, so readers should test "loaded" before
    // they look for them.
    if (copy.loaded) {
        out += ", \"settings\": " + JsonString(ShownPath(report, copy.settings)) +
               ", \"settingsExist\": " + (copy.settingsExist ? "true" : "false") +
               ", \"imports\": " + JsonList(ImportsOf(copy), JsonImport);
    }
    return out + "}";
}

std::string JsonFinding(const GameFinding& finding) {
    std::string out = "    {\"check\": " + JsonString(finding.kind->name) + ", \"severity\": \"" +
                      SeverityName(finding.kind->severity) +
                      "\", \"file\": " + JsonString(finding.file) +
                      ", \"message\": " + JsonString(finding.message);
    // The key is left out when there is no note, and not written as an empty string.
    if (!finding.note.empty()) {
        out += ", \"note\": " + JsonString(finding.note);
    }
    return out + "}";
}

}  // namespace

std::string TextGameReport(const GameReport& report) {
    std::string out =
        Wrapped("Lumora in the game folder " + ShownPath(report, report.folder), "    ") + "\n";
    InstallationRows(report, out);
    if (!report.findings.empty()) {
        out += "\n";
    }
    for (const GameFinding& finding : report.findings) {
        Diagnostic(finding, out);
    }
    // Each settings file keeps its whole report, while the closing summary counts its findings
    // together with the folder's.
    for (const Report& settings : report.settings) {
        out += '\n';
        out += TextReport(settings);
    }
    out += '\n';
    return out + Wrapped(Summary(report), "    ");
}

std::string JsonGameReport(const GameReport& report) {
    std::string out = "{\n  \"game\": " + JsonString(ShownPath(report, report.folder)) +
                      ",\n  \"status\": " + std::to_string(GameExitStatus(report)) +
                      ",\n  \"executable\": " + JsonExecutable(report) +
                      ",\n  \"loader\": " + JsonLoader(report.loader) + ",\n  \"copies\": ";
    out += JsonList(
        report.copies, [&](const PluginCopy& copy) { return JsonCopy(report, copy); }, "  ");
    out += ",\n  \"findings\": " + JsonList(report.findings, JsonFinding, "  ");
    // JsonReport yields a complete object laid out from the left margin, so Nested shifts its
    // later lines to the depth of this list.
    out += ",\n  \"settings\": " +
           JsonList(
               report.settings,
               [](const Report& settings) { return "    " + Nested(JsonReport(settings), "    "); },
               "  ");
    // The three counts close the object without a comma after the last; a key added behind them
    // has to bring its own.
    const Tally tally = TallyOf(report);
    out += ",\n  \"errors\": " + std::to_string(tally.errors) +
           ",\n  \"warnings\": " + std::to_string(tally.warnings) +
           ",\n  \"infos\": " + std::to_string(tally.infos) + "\n}\n";
    return out;
}

}  // namespace check
