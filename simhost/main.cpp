// The simulated host: a stand-in for GTA-SA 1.0 that loads Lumora.asi (or any
// ASI plug-in) into a process laid out at the game's addresses, renders frames
// on a real Direct3D 9 device and runs a scenario script against it.
//
//   simhost.exe --game-dir DIR --scenario FILE --out DIR
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host_exit.h"
#include "scenario.h"

int main(int argc, char** argv) {
    simhost::RunOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--game-dir") == 0) {
            options.gameDir = argv[i + 1];
        } else if (std::strcmp(argv[i], "--scenario") == 0) {
            options.scenarioPath = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            options.outDir = argv[i + 1];
        }
    }
    if (options.gameDir.empty() || options.scenarioPath.empty() || options.outDir.empty()) {
        std::fprintf(stderr, "usage: simhost.exe --game-dir DIR --scenario FILE --out DIR\n");
        simhost::EndHostProcess(2);
    }
    std::string whyNot;
    if (!simhost::RunScenario(options, whyNot)) {
        std::fprintf(stderr, "simhost: %s\n", whyNot.c_str());
        simhost::EndHostProcess(2);
    }
    simhost::EndHostProcess(0);
}
