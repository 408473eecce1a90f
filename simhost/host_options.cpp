/*
 * Turns the command line into RunOptions: the shared reader fills the fields through the option
 * records, then the checks here refuse stray names and missing options.
 */
#include "host_options.h"

namespace simhost {

const char* const kHostUsage = "usage: simhost.exe --game-dir DIR --scenario FILE --out DIR\n";

std::vector<tools::Option> HostOptionRecords(RunOptions& options) {
    return {
        tools::Value("game-dir", options.gameDir),
        tools::Value("scenario", options.scenarioPath),
        tools::Value("out", options.outDir),
    };
}

bool ReadHostCommandLine(const std::vector<std::string>& args, RunOptions& options, bool& help,
                         std::string& whyNot) {
    tools::CommandLine line;
    if (!tools::ReadCommandLine(args, HostOptionRecords(options), "simhost.exe", line, whyNot)) {
        return false;
    }
    help = line.help;
    if (!line.names.empty()) {
        whyNot = "unknown option " + line.names[0] + " (simhost.exe --help lists them)";
        return false;
    }
    // An empty field counts as missing, so an option given an empty value is refused too; asking
    // for help skips the check.
    if (!help &&
        (options.gameDir.empty() || options.scenarioPath.empty() || options.outDir.empty())) {
        whyNot = "--game-dir, --scenario and --out are each needed";
        return false;
    }
    return true;
}

}  // namespace simhost
