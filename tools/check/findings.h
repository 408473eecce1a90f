#pragma once
// What the checker finds in a settings file, and the kinds of finding in a
// settings file or a game folder, each with a stable name that other tools
// may rely on.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class Severity {
    Error,    // the overlay certainly won't show, or shows wrongly
    Warning,  // the plug-in ignores, changes or doesn't know something; or may not show
    Info,     // the plug-in reads it as meant, but the text is fragile or surprising
};

// "error", "warning", "info": as reports and JSON write it.
const char* SeverityName(Severity severity);

struct CheckKind {
    const char* name;  // stable: reports, JSON and both READMEs use it
    Severity severity;
    const char* explanation;  // one line of --list-checks
};

// The kinds of finding in a settings file, then those in a game folder, in
// the order --list-checks shows them. A new kind is one line here, and a row
// in the README's and README.txt's table of findings (a test holds them to
// this table).
inline constexpr CheckKind kSettingsCheckKinds[] = {
    {"utf16", Severity::Warning,
     "the file is UTF-16 (\"Unicode\"), in which the plug-in finds nothing"},
    {"byte-order-mark", Severity::Warning,
     "a byte-order mark, read as part of line 1, hides the header there"},
    {"byte-order-mark-harmless", Severity::Info,
     "a byte-order mark before a line that isn't a header: a header there would be lost"},
    {"end-of-file-byte", Severity::Warning,
     "a Ctrl-Z byte, where the plug-in stops reading the file, with text after it"},
    {"end-of-file-byte-harmless", Severity::Info, "a Ctrl-Z byte with nothing but blanks after it"},
    {"not-an-entry", Severity::Warning,
     "a line that is no comment, header or entry (no `=`): skipped"},
    {"unclosed-header", Severity::Info, "a header without `]` that still names its section"},
    {"section-name", Severity::Warning,
     "a header not quite its section's name (case, blanks, typo, `]`)"},
    {"unknown-section", Severity::Warning,
     "a section the plug-in doesn't read: its entries are ignored"},
    {"outside-section", Severity::Warning, "entries before the first section header: ignored"},
    {"blank-before-equals", Severity::Warning,
     "a tab or other blank before `=` makes the key unknown"},
    {"unknown-key", Severity::Warning, "a key its section doesn't have: ignored"},
    {"duplicate-key", Severity::Warning, "a key set again in its section: the first one is used"},
    {"unreadable-value", Severity::Warning,
     "a value not of the key's type: the key keeps its default"},
    {"out-of-range", Severity::Warning,
     "a number outside the key's range: the nearest bound is used"},
    {"text-after-value", Severity::Warning, "text after a number or a colour: ignored"},
    {"colour-component", Severity::Warning,
     "a colour component outside 0-255: only its low 8 bits count"},
    {"comment-in-value", Severity::Warning,
     "a comment after a text value: kept as part of the value"},
    {"threshold-skipped", Severity::Warning,
     "a DamageColorThresholds entry that can't be read: skipped"},
    {"thresholds-unused", Severity::Info,
     "a colour list that is switched off, or switched on and empty"},
};

inline constexpr CheckKind kGameCheckKinds[] = {
    {"unsupported-build", Severity::Error,
     "gta_sa.exe is no 1.0 build the plug-in hooks into: nothing shows"},
    {"build-unknown", Severity::Warning, "the build of gta_sa.exe can't be told from the file"},
    {"no-game-executable", Severity::Warning,
     "no gta_sa.exe in the folder: it may not be the game folder"},
    {"other-executable", Severity::Error,
     "no gta_sa.exe, only another game executable the plug-in wasn't made for"},
    {"no-asi-loader", Severity::Warning, "no known ASI loader: nothing may load the plug-in"},
    {"loader-unknown", Severity::Warning,
     "an ASI loader lumora-check doesn't know: where it loads from is unknown"},
    {"folder-unreadable", Severity::Warning,
     "a folder loaders read can't be read: what is in it is unknown"},
    {"no-plugin", Severity::Warning,
     "no copy of the plug-in that a loader loads (the folder, scripts, plugins)"},
    {"plugin-damaged", Severity::Error,
     "the plug-in is cut short or damaged: Windows won't load it"},
    {"plugin-not-a-dll", Severity::Error,
     "a file named as the plug-in is no Windows DLL (a web page, ...)"},
    {"plugin-other-dll", Severity::Error, "a file named as the plug-in is another program's DLL"},
    {"plugin-unreadable", Severity::Error,
     "the plug-in is there but can't be read: no loader can load it"},
    {"plugin-unidentified", Severity::Warning,
     "a DLL named as the plug-in without a version resource"},
    {"plugin-twice", Severity::Error, "two copies of the plug-in: everything is drawn twice"},
    {"copy-not-loaded", Severity::Info,
     "a copy of the plug-in no loader loads (its name, or its folder)"},
    {"settings-not-read", Severity::Warning, "a settings file that no copy of the plug-in reads"},
    {"settings-as-txt", Severity::Warning,
     "a settings file named .txt (Lumora.ini.txt), which is never read"},
    {"settings-missing", Severity::Info,
     "no settings file yet: the plug-in writes its defaults at the first start"},
    {"settings-unreadable", Severity::Warning,
     "the settings file can't be read: the plug-in uses its defaults"},
    {"settings-too-large", Severity::Warning,
     "a settings file too large for lumora-check: not checked"},
    {"folder-read-only", Severity::Warning,
     "no settings file, and its folder can't be written: defaults only"},
    {"virtual-store", Severity::Warning,
     "Windows gives the game its copy of the settings file in VirtualStore: edits here are lost"},
    {"settings-in-virtual-store", Severity::Info,
     "the settings file the game reads is the one Windows keeps in VirtualStore"},
    {"missing-dll", Severity::Error,
     "a DLL the plug-in needs can't be loaded: Windows won't load the plug-in"},
    {"dlls-not-checked", Severity::Info,
     "whether Windows finds the DLLs the plug-in needs isn't checked here"},
};

// The kind named name, found when the program is compiled: a name that isn't
// in the tables doesn't compile.
consteval const CheckKind* Kind(std::string_view name) {
    for (const CheckKind& kind : kSettingsCheckKinds) {
        if (kind.name == name) {
            return &kind;
        }
    }
    for (const CheckKind& kind : kGameCheckKinds) {
        if (kind.name == name) {
            return &kind;
        }
    }
    throw "no kind of finding has this name";
}

std::span<const CheckKind> SettingsCheckKinds();
std::span<const CheckKind> GameCheckKinds();

// Every kind of finding, in the order --list-checks shows them.
const std::vector<CheckKind>& CheckKinds();

struct Finding {
    const CheckKind* kind = nullptr;  // one of kSettingsCheckKinds
    int line = 0;                     // 1-based; 0 for the file as a whole
    std::size_t column = 0;           // byte offset in the line of what is marked
    std::size_t width = 0;            // bytes marked; 0 marks nothing
    std::string message;
    std::string note;  // the likely fix; may be empty
};

// How many findings of each severity; "info" findings ask nothing of the
// player.
struct Tally {
    int errors = 0;
    int warnings = 0;
    int infos = 0;
};

void Count(Severity severity, Tally& tally);
Tally& operator+=(Tally& tally, const Tally& more);

// 0 when nothing asks the player to act, 1 when an error or a warning does.
int ExitStatus(const Tally& tally);

}  // namespace check
