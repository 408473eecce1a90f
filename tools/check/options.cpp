/*
 * Turns the command line into an Options and refuses combinations that can't work together.
 * ParseOptions has tools::ReadCommandLine fill the fields through the records of OptionRecords,
 * checks the pairings, and only then gives the remaining names their meaning, since that depends
 * on whether --game was given.
 */
#include "check/options.h"

#include "common/command_line.h"

namespace check {

// Kept by hand apart from OptionRecords, so a new option needs a line in both. The declaration in
// options.h gives this const external linkage, which main.cpp needs to print it.
const char* const kUsage =
    "usage: lumora-check [options] [FILE]\n"
    "       lumora-check --game [FOLDER [FILE]]\n"
    "\n"
    "Tells what Lumora makes of a settings file: the value it uses for every key\n"
    "and why, then each line it ignores or changes. FILE is Lumora.ini in this\n"
    "folder unless you name another.\n"
    "\n"
    "With --game, or with no FILE in a folder that holds gta_sa.exe, it examines\n"
    "the game folder (this one unless you name another) for why Lumora may not\n"
    "show: the game's build, the ASI loader, each copy of Lumora, the settings\n"
    "file each copy reads (then its report), and the DLLs Lumora needs. A FILE\n"
    "named with it is checked for whether Lumora reads it at all.\n"
    "\n"
    "Nothing is written unless you ask with --fix: it repairs what is certain\n"
    "in the file (with --game, in each file Lumora reads), shows each repair and\n"
    "why the rest is left, keeps the original as FILE.bak (FILE.bak2, ... when\n"
    "that is taken), and gives the report of the repaired file.\n"
    "\n"
    "  --game          examines the game folder\n"
    "  --fix           repairs what is certain, keeping a backup\n"
    "  --diff          with --fix: prints the repairs as a unified diff, writes\n"
    "                  nothing (exit status 1 when there is something to repair)\n"
    "  --json          the same report as JSON, for other programs\n"
    "  --list-checks   the kinds of problem it finds, one line each\n"
    "  --defaults      prints the settings file Lumora writes when it finds none\n"
    "  --version       prints the version\n"
    "  --help          shows this\n"
    "\n"
    "Exit status: 0 when Lumora reads the file as written (keys that are missing\n"
    "take their defaults) and, with --game, should show in the game; 1 when it\n"
    "ignores, changes or doesn't know something in the file, or something in the\n"
    "game folder needs doing; 2 when there is no report: the file or the folder\n"
    "can't be read, or the command line is wrong.\n";

// The records write into the caller's options, which must outlive them.
std::vector<tools::Option> OptionRecords(Options& options) {
    return {
        tools::Flag("game", options.game),
        tools::Flag("json", options.json),
        tools::Flag("list-checks", options.listChecks),
        tools::Flag("defaults", options.defaults),
        tools::Flag("fix", options.fix),
        tools::Flag("diff", options.diff),
        tools::Flag("version", options.version),
        tools::Value("status-file", options.statusFile),
    };
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot) {
    tools::CommandLine line;
    // Fields set here stay set when a check below fails; StatusFile in main.cpp counts on that to
    // find the status file even after a refused command line.
    if (!tools::ReadCommandLine(args, OptionRecords(options), "lumora-check", line, whyNot)) {
        return false;
    }
    options.help = line.help;
    // The program looks at diff only while fixing, so alone it would be silently ignored.
    if (options.diff && !options.fix) {
        whyNot = "--diff shows what --fix would do: use it with --fix";
        return false;
    }
    // The repairs are printed as plain text ahead of the report, which would leave standard output
    // unreadable as JSON.
    if (options.fix && options.json) {
        whyNot = "--fix and --json don't go together: run --json after --fix";
        return false;
    }
    const std::vector<std::string>& names = line.names;
    if (options.game && names.size() > 2) {
        whyNot =
            "--game takes a folder and a settings file at most: " + names[2] + " is one too many";
        return false;
    }
    if (!options.game && names.size() > 1) {
        whyNot = "one settings file at a time: " + names[0] + " and " + names[1] + " were given";
        return false;
    }
    // With --game the folder comes first and moves the file to the second place: "--game games
    // my.ini" gives folder "games" and file "my.ini", while "my.ini" alone is names[0].
    const std::size_t fileAt = options.game ? 1 : 0;
    if (options.game && !names.empty()) {
        options.gameFolder = names[0];
    }
    if (names.size() > fileAt) {
        options.file = names[fileAt];
        // Tells a named file from the default even when both are Lumora.ini: without --game, a
        // named file gets its own report even in a folder that holds the game.
        options.fileGiven = true;
    }
    return true;
}

}  // namespace check
