// lumora-check: tells a player what Lumora makes of their settings file. See
// kUsage in options.cpp and the README's "Check your settings".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "check/findings.h"
#include "check/fixes.h"
#include "check/game_report.h"
#include "check/options.h"
#include "check/report.h"
#include "check/settings_bytes.h"
#include "check/text_format.h"
#include "common/file_save.h"
#include "settings/settings_file.h"

#ifndef LUMORA_VERSION
#define LUMORA_VERSION "unknown"
#endif

namespace check {
namespace {

constexpr int kExitNoReport = 2;

#ifdef _WIN32
// The report quotes the file's text, which is UTF-8 when it isn't ASCII; a
// console shows it so only in the UTF-8 code page, which the console gets back
// as it was when the program ends. A console of its own (the program was
// started from Explorer) would close at once, so it waits for Enter first.
class Console {
public:
    Console() {
        DWORD mode = 0;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
            oldCodePage_ = GetConsoleOutputCP();
            SetConsoleOutputCP(CP_UTF8);
        }
        DWORD processes[2];
        ownConsole_ = GetConsoleProcessList(processes, 2) == 1;
    }
    ~Console() {
        if (ownConsole_) {
            std::fputs("\nPress Enter to close this window.", stdout);
            std::fflush(stdout);
            std::getchar();
        }
        if (oldCodePage_ != 0) {
            SetConsoleOutputCP(oldCodePage_);
        }
    }

private:
    UINT oldCodePage_ = 0;
    bool ownConsole_ = false;
};
#else
struct Console {
    Console() {}  // nothing to set up outside Windows
};
#endif

std::string KindJson(const CheckKind& kind) {
    std::string out = "  {\"check\": ";
    out += JsonString(kind.name) + ", \"severity\": \"" + SeverityName(kind.severity) +
           "\", \"explanation\": " + JsonString(kind.explanation) + "}";
    return out;
}

std::string ChecksText(bool json) {
    if (json) {
        return JsonList(CheckKinds(), KindJson, "") + "\n";
    }
    std::size_t column = 0;
    for (const CheckKind& kind : CheckKinds()) {
        column = std::max(column, std::strlen(kind.name) + 2);
    }
    std::string out;
    for (const CheckKind& kind : CheckKinds()) {
        out += Wrapped(Padded(kind.name, column) + kind.explanation, std::string(column, ' '));
    }
    return out;
}

// Nothing to report on: the reason on standard error, and as JSON on
// standard output when JSON was asked for.
int NoReportFor(const Options& options, const NoReport& error) {
    if (options.json) {
        std::fputs(JsonError(error).c_str(), stdout);
    }
    std::fputs(TextError(error).c_str(), stderr);
    return kExitNoReport;
}

// Repairs the file at path, named as shown, and saves it; false, having said
// why on standard error, when it can't be saved. With diff, prints the
// repairs as a diff instead and writes nothing.
bool FixFile(const std::string& path, const std::string& shown, const SettingsBytes& bytes,
             bool diff, bool& changed) {
    const FixOutcome outcome = FixSettings(shown, bytes);
    changed = outcome.raw != bytes.raw;
    if (diff) {
        const std::string out = UnifiedDiff(shown, outcome.before, outcome.raw);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return true;
    }
    tools::SavedFile saved;
    std::string whyNot;
    if (!tools::SaveFileText(path, outcome.raw, saved, whyNot)) {
        std::fputs(TextError({"file", shown, "can't be saved: " + whyNot}).c_str(), stderr);
        return false;
    }
    std::string out = TextFixes(shown, outcome);
    out +=
        saved.changed
            ? shown + ": saved with " + Plural(outcome.fixes.size(), "fix", "fixes") +
                  "; the original is in " +
                  (std::filesystem::path(shown).parent_path() / saved.backup.filename()).string() +
                  "\n"
            : shown + ": nothing to fix for certain; the file is unchanged\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return true;
}

// The one command that moves a settings file no copy reads to where the
// only copy reads it; --fix never moves a file itself.
std::string MoveCommand(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    return "move \"" + from.string() + "\" \"" + to.string() + "\"";
#else
    return "mv '" + from.string() + "' '" + to.string() + "'";
#endif
}

// --game --fix: each settings file a copy of the plug-in reads, then what to
// do about a file none reads.
bool FixGameFiles(const GameReport& report, bool diff, bool& changed) {
    std::vector<std::filesystem::path> fixed;
    const PluginCopy* onlyReader = nullptr;
    int readers = 0;
    for (const PluginCopy& copy : report.copies) {
        if (!copy.loaded) {
            continue;
        }
        ++readers;
        onlyReader = &copy;
        if (!copy.settingsExist ||
            std::find(fixed.begin(), fixed.end(), copy.settings) != fixed.end()) {
            continue;
        }
        fixed.push_back(copy.settings);
        SettingsBytes bytes;
        std::string whyNot;
        const std::string path = copy.settings.string();
        bool fileChanged = false;
        if (ReadSettingsFile(path, bytes, whyNot) &&
            !FixFile(path, ShownPath(report, copy.settings), bytes, diff, fileChanged)) {
            return false;
        }
        changed = changed || fileChanged;
    }
    for (const GameFinding& finding : report.findings) {
        if (finding.kind != Kind("settings-not-read")) {
            continue;
        }
        std::string line = finding.file + ": not fixed: --fix moves no file [settings-not-read]";
        if (readers == 1 && !onlyReader->settingsExist) {
            line += "; to have Lumora read it, move it yourself:\n  " +
                    MoveCommand(report.folder / finding.file, onlyReader->settings);
        } else {
            line += "; " + finding.note;
        }
        if (!diff) {
            std::puts(line.c_str());
        }
    }
    return true;
}

int RunGame(const Options& options) {
    GameQuery query{options.gameFolder, std::nullopt};
    std::error_code error;
    if (options.fileGiven) {
        if (!std::filesystem::exists(options.file, error)) {
            return NoReportFor(options, {"file", options.file, "no such file"});
        }
        query.settingsFile = options.file;
    }
    GameReport report;
    std::string whyNot;
    try {
        if (options.fix && ExamineGame(query, report, whyNot)) {
            bool changed = false;
            if (!FixGameFiles(report, options.diff, changed)) {
                return kExitNoReport;
            }
            if (options.diff) {
                return changed ? 1 : 0;
            }
            std::puts("");
            report = GameReport{};
        }
        if (ExamineGame(query, report, whyNot)) {
            const std::string out = options.json ? JsonGameReport(report) : TextGameReport(report);
            std::fwrite(out.data(), 1, out.size(), stdout);
            return GameExitStatus(report);
        }
    } catch (const std::exception& failure) {  // a name the system can't convert, memory
        whyNot = std::string("can't be examined: ") + failure.what();
    }
    return NoReportFor(options, {"game", options.gameFolder, whyNot});
}

int Run(const std::vector<std::string>& args) {
    Options options;
    std::string whyNot;
    if (!ParseOptions(args, options, whyNot)) {
        std::fprintf(stderr, "lumora-check: %s\n", whyNot.c_str());
        return kExitNoReport;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("lumora-check " LUMORA_VERSION);
        return 0;
    }
    if (options.defaults) {
        std::fwrite(lumora::DefaultSettingsText.data(), 1, lumora::DefaultSettingsText.size(),
                    stdout);
        return 0;
    }
    if (options.listChecks) {
        std::fputs(ChecksText(options.json).c_str(), stdout);
        return 0;
    }
    // Started with no file in the game folder, as from Explorer: the player
    // wants to know why the overlay doesn't show.
    if (options.game || (!options.fileGiven && HoldsGameExecutable("."))) {
        return RunGame(options);
    }
    SettingsBytes bytes;
    if (!ReadSettingsFile(options.file, bytes, whyNot)) {
        return NoReportFor(options, {"file", options.file, whyNot});
    }
    if (options.fix) {
        bool changed = false;
        if (!FixFile(options.file, options.file, bytes, options.diff, changed)) {
            return kExitNoReport;
        }
        if (options.diff) {
            return changed ? 1 : 0;
        }
        std::puts("");
        if (!ReadSettingsFile(options.file, bytes, whyNot)) {
            return NoReportFor(options, {"file", options.file, whyNot});
        }
    }
    const Report report = CheckSettings(options.file, bytes);
    const std::string out = options.json ? JsonReport(report) : TextReport(report);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return ExitStatus(report);
}

std::string StatusFile(const std::vector<std::string>& args) {
    Options options;
    std::string ignored;
    ParseOptions(args, options, ignored);
    return options.statusFile;
}

}  // namespace
}  // namespace check

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    {
        check::Console console;
        status = check::Run(args);
        std::fflush(stdout);
        std::fflush(stderr);
    }
    if (const std::string statusFile = check::StatusFile(args); !statusFile.empty()) {
        std::ofstream(statusFile) << status << "\n";
    }
    return status;
}
