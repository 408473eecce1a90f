#pragma once
// lumora-preview --selftest: is the outlined numbers' replay safe and fast
// with this machine's d3dx9_43.dll and graphics driver? Plays the self-test's
// scene (selftest_scene.h) twice with the player's Lumora.asi, in hosts of
// the self-test's kind (selftest_host.h): as it is, then with every outline
// copy a DrawTextA. Compares the two runs' frames pixel for pixel and their
// frame calls' times, writes selftest.txt (selftest_report.h) and prints one
// line. Only selftest.txt is left behind.
#include <string>

#include "preview/player_files.h"

namespace preview {

struct SelfTestRequest {
    std::string programPath;  // this program, started again as the hosts
    std::string asiPath;
    SettingsText settings;
    std::string settingsPath;  // where they were looked for
    int width = 0;
    int height = 0;
    std::string reportDir;  // "" for the current folder
};

// 0 when both runs drew the same pixels, 1 when they didn't, 2 when the
// self-test could not be run (with one line on standard error).
int RunSelfTest(const SelfTestRequest& request);

}  // namespace preview
