#pragma once
// What the checker finds in a settings file, and the kinds of finding in a
// settings file or a game folder, each with a stable name that other tools
// may rely on.
#include <cstddef>
#include <string>
#include <vector>

namespace check {

enum class Severity {
    Error,    // the overlay certainly won't show, or shows wrongly
    Warning,  // the plug-in ignores, changes or doesn't know something; or may not show
    Info,     // the plug-in reads it as meant, but the text is fragile or surprising
};

// "error", "warning", "info": as reports and JSON write it.
const char* SeverityName(Severity severity);

struct Finding {
    std::string check;  // a stable name, one of CheckKinds()
    Severity severity = Severity::Warning;
    int line = 0;            // 1-based; 0 for the file as a whole
    std::size_t column = 0;  // byte offset in the line of what is marked
    std::size_t width = 0;   // bytes marked; 0 marks nothing
    std::string message;
    std::string note;  // the likely fix; may be empty
};

struct CheckKind {
    const char* name;
    const char* explanation;
};

// The kinds of finding in a settings file, then those in a game folder.
const std::vector<CheckKind>& SettingsCheckKinds();
const std::vector<CheckKind>& GameCheckKinds();

// Every kind of finding, in the order --list-checks shows them.
const std::vector<CheckKind>& CheckKinds();

}  // namespace check
