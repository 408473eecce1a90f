// The simulated host: a stand-in for GTA-SA 1.0 that loads Lumora.asi (or any
// ASI plug-in) into a process laid out at the game's addresses, renders frames
// on a real Direct3D 9 device and runs a scenario script against it.
//
//   simhost.exe --game-dir DIR --scenario FILE --out DIR
#include <cstdio>
#include <string>

#include "host_exit.h"
#include "host_options.h"
#include "scenario.h"

int main(int argc, char** argv) {
    simhost::RunOptions options;
    bool help = false;
    std::string whyNot;
    if (!simhost::ReadHostCommandLine({argv + 1, argv + argc}, options, help, whyNot)) {
        std::fprintf(stderr, "simhost: %s\n%s", whyNot.c_str(), simhost::kHostUsage);
        simhost::EndHostProcess(2);
    }
    if (help) {
        std::fputs(simhost::kHostUsage, stdout);
        simhost::EndHostProcess(0);
    }
    if (!simhost::RunScenario(options, whyNot)) {
        std::fprintf(stderr, "simhost: %s\n", whyNot.c_str());
        simhost::EndHostProcess(2);
    }
    simhost::EndHostProcess(0);
}
