#include "check/findings.h"

namespace check {

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Info:
            return "info";
    }
    return "";
}

const std::vector<CheckKind>& SettingsCheckKinds() {
    static const std::vector<CheckKind> kinds = {
        {"utf16", "the file is UTF-16 (\"Unicode\"), in which the plug-in finds nothing"},
        {"byte-order-mark", "a byte-order mark, read as part of line 1: a header there is lost"},
        {"end-of-file-byte", "a Ctrl-Z byte, where the plug-in stops reading the file"},
        {"not-an-entry", "a line that is no comment, header or entry (no `=`): skipped"},
        {"unclosed-header", "a header without `]` that still names its section"},
        {"section-name", "a header not quite its section's name (case, blanks, typo, `]`)"},
        {"unknown-section", "a section the plug-in doesn't read: its entries are ignored"},
        {"outside-section", "entries before the first section header: ignored"},
        {"blank-before-equals", "a tab or other blank before `=` makes the key unknown"},
        {"unknown-key", "a key its section doesn't have: ignored"},
        {"duplicate-key", "a key set again in its section: the first one is used"},
        {"unreadable-value", "a value not of the key's type: the key keeps its default"},
        {"out-of-range", "a number outside the key's range: the nearest bound is used"},
        {"text-after-value", "text after a number or a colour: ignored"},
        {"colour-component", "a colour component outside 0-255: only its low 8 bits count"},
        {"comment-in-value", "a comment after a text value: kept as part of the value"},
        {"threshold-skipped", "a DamageColorThresholds entry that can't be read: skipped"},
        {"thresholds-unused", "a colour list that is switched off, or switched on and empty"},
    };
    return kinds;
}

const std::vector<CheckKind>& GameCheckKinds() {
    static const std::vector<CheckKind> kinds = {
        {"unsupported-build", "gta_sa.exe is no 1.0 build the plug-in hooks into: nothing shows"},
        {"build-unknown", "the build of gta_sa.exe can't be told from the file"},
        {"no-game-executable", "no gta_sa.exe in the folder: it may not be the game folder"},
        {"other-executable",
         "no gta_sa.exe, only another game executable the plug-in wasn't made for"},
        {"no-asi-loader", "no known ASI loader: nothing may load the plug-in"},
        {"loader-unknown",
         "an ASI loader lumora-check doesn't know: where it loads from is unknown"},
        {"folder-unreadable", "a folder loaders read can't be read: what is in it is unknown"},
        {"no-plugin", "no copy of the plug-in that a loader loads (the folder, scripts, plugins)"},
        {"plugin-damaged", "the plug-in is cut short or damaged: Windows won't load it"},
        {"plugin-not-a-dll", "a file named as the plug-in is no Windows DLL (a web page, ...)"},
        {"plugin-other-dll", "a file named as the plug-in is another program's DLL"},
        {"plugin-unreadable", "the plug-in is there but can't be read: no loader can load it"},
        {"plugin-unidentified", "a DLL named as the plug-in without a version resource"},
        {"plugin-twice", "two copies of the plug-in: everything is drawn twice"},
        {"copy-not-loaded", "a copy of the plug-in no loader loads (its name, or its folder)"},
        {"settings-not-read", "a settings file that no copy of the plug-in reads"},
        {"settings-as-txt", "a settings file named .txt (Lumora.ini.txt), which is never read"},
        {"settings-missing",
         "no settings file yet: the plug-in writes its defaults at the first start"},
        {"settings-unreadable", "the settings file can't be read: the plug-in uses its defaults"},
        {"settings-too-large", "a settings file too large for lumora-check: not checked"},
        {"folder-read-only", "no settings file, and its folder can't be written: defaults only"},
        {"virtual-store", "Windows gives the game a copy of the settings file in VirtualStore"},
        {"missing-dll", "a DLL the plug-in needs can't be loaded: Windows won't load the plug-in"},
        {"dlls-not-checked", "whether Windows finds the DLLs the plug-in needs isn't checked here"},
    };
    return kinds;
}

const std::vector<CheckKind>& CheckKinds() {
    static const std::vector<CheckKind> kinds = [] {
        std::vector<CheckKind> all = SettingsCheckKinds();
        all.insert(all.end(), GameCheckKinds().begin(), GameCheckKinds().end());
        return all;
    }();
    return kinds;
}

}  // namespace check
