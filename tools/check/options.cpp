#include "options.h"

namespace check {

const char* const kUsage =
    "usage: lumora-check [options] [FILE]\n"
    "\n"
    "Tells what Lumora makes of a settings file: the value it uses for every key\n"
    "and why, then each line it ignores or changes. FILE is Lumora.ini in this\n"
    "folder unless you name another. The file is only read.\n"
    "\n"
    "  --json          the same report as JSON, for other programs\n"
    "  --list-checks   the kinds of problem it finds, one line each\n"
    "  --defaults      prints the settings file Lumora writes when it finds none\n"
    "  --version       prints the version\n"
    "  --help          shows this\n"
    "\n"
    "Exit status: 0 when Lumora reads the file as written (keys that are missing\n"
    "take their defaults), 1 when it ignores, changes or doesn't know something\n"
    "in it, 2 when there is no report: the file can't be read or the command line\n"
    "is wrong.\n";

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot) {
    bool fileGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            bool* flag = arg == "--json"                                 ? &options.json
                         : arg == "--list-checks"                        ? &options.listChecks
                         : arg == "--defaults"                           ? &options.defaults
                         : arg == "--version"                            ? &options.version
                         : arg == "--help" || arg == "-h" || arg == "/?" ? &options.help
                                                                         : nullptr;
            if (flag != nullptr) {
                *flag = true;
                continue;
            }
            if (arg == "--status-file" || arg.rfind("--status-file=", 0) == 0) {
                const bool joined = arg.size() > 13;
                if (!joined && i + 1 >= args.size()) {
                    whyNot = "--status-file needs a file";
                    return false;
                }
                options.statusFile = joined ? arg.substr(14) : args[++i];
                continue;
            }
            whyNot = "unknown option " + arg + " (lumora-check --help lists them)";
            return false;
        }
        if (fileGiven) {
            whyNot = "one settings file at a time: " + options.file + " and " + arg + " were given";
            return false;
        }
        options.file = arg;
        fileGiven = true;
    }
    return true;
}

}  // namespace check
