#pragma once
// The self-test's host process: the preview's host (host_child.h), which
// also watches the DrawTextA calls of every D3DX font, learns which
// d3dx9_43.dll and which adapter it drew with, and times the frame call.
//
//   lumora-preview.exe --selftest-host GAME_DIR SCENE_FILE OUT_DIR WIDTH HEIGHT as-is|forced
//
// "forced" also puts the host's font wrapper in front of every DrawTextA: it
// asks the sprite for its transform before the font draws, which the
// plug-in's check of its fonts refuses (the font called more than Draw on
// the sprite), so that every outline copy is a DrawTextA. The plug-in itself
// is not told: it is the one a player has.
//
// Beside the preview host's files it writes OUT_DIR/selftest-run.txt
// (RunSeenText, selftest_report.h).
#include <string>

#include "preview/host_result.h"

namespace preview {

inline constexpr const char* kSelfTestHostFlag = "--selftest-host";
inline constexpr const char* kSelfTestRunFile = "selftest-run.txt";
inline constexpr const char* kRunAsIs = "as-is";
inline constexpr const char* kRunForced = "forced";

HostExit RunSelfTestHost(int argc, char** argv);

// A Windows file's version resource, "9.29.952.3111"; "" when it has none.
std::string FileVersion(const std::string& path);

}  // namespace preview
