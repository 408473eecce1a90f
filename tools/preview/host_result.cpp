/*
 * Turns a host's outcome into the text of its result file, and that text back into a verdict. A
 * text with a known code decides alone; otherwise the exit code and the last log line only word
 * the reason.
 */
#include "preview/host_result.h"

#include <cstdio>

namespace preview {
namespace {

bool IsHostExit(int code) {
    return code == kHostOk || code == kHostPluginFailed || code == kHostSceneFailed ||
           code == kHostBroken;
}

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

}  // namespace

std::string HostResultText(HostExit exit, const std::string& reason) {
    return std::to_string(static_cast<int>(exit)) + "\n" + reason;
}

HostVerdict JudgeHostRun(const std::string& resultText, unsigned long exitCode,
                         const std::string& lastLogLine) {
    const std::size_t newline = resultText.find('\n');
    // Stays -1, which is no HostExit, unless the first character that isn't a digit is a newline
    // with digits before it: "3\nno device" gives code 3 and the reason "no device".
    int code = -1;
    if (newline != std::string::npos && newline > 0 &&
        resultText.find_first_not_of("0123456789") == newline) {
        code = std::stoi(resultText.substr(0, newline));
    }
    if (IsHostExit(code)) {
        return HostVerdict{static_cast<HostExit>(code), resultText.substr(newline + 1)};
    }
    std::string reason = "the simulated game stopped (exit code " + Hex(exitCode) + ")";
    if (!lastLogLine.empty()) {
        reason += " after \"" + lastLogLine + "\"";
    }
    return HostVerdict{kHostBroken, reason + "; the plug-in may have crashed it"};
}

}  // namespace preview
