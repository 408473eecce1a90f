#pragma once
// What one host process of a render came to, told from what it left behind.
//
// The host's last act, once its frames and log are on disk, is to write its
// result file: its outcome code, then its reason on failure. The file, not
// the process's exit code, says how the host did, so a host that dies after
// writing it (on its way out) keeps its render, and one that dies before it
// is reported as stopped, with the last line of its log.
#include <string>

namespace preview {

enum HostExit {
    kHostOk = 0,
    kHostPluginFailed = 3,  // the plug-in did not load
    kHostSceneFailed = 4,   // a line of the scene could not be played
    kHostBroken = 5,        // no frames file, no device, a crash, ...
};

struct HostVerdict {
    HostExit exit = kHostOk;
    std::string reason;  // empty when the host did its work
};

// The text of a result file.
std::string HostResultText(HostExit exit, const std::string& reason);

// resultText: the result file's contents, empty when there is none;
// exitCode: the process's exit code; lastLogLine: the last line of its log.
HostVerdict JudgeHostRun(const std::string& resultText, unsigned long exitCode,
                         const std::string& lastLogLine);

}  // namespace preview
