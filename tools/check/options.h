#pragma once
// lumora-check's command line.
#include <string>
#include <vector>

#include "common/command_line.h"

namespace check {

struct Options {
    std::string file = "Lumora.ini";  // in the current folder, where players run it
    bool fileGiven = false;
    bool game = false;             // examine the game folder
    std::string gameFolder = ".";  // with --game: the folder named first, else this one
    bool json = false;
    bool fix = false;   // repair what is certain, with a backup
    bool diff = false;  // with fix: show the repairs as a diff, write nothing
    bool listChecks = false;
    bool defaults = false;
    bool version = false;
    bool help = false;
    std::string statusFile;  // where the exit code goes too (for runs under an emulator)
};

// The options, each setting its field of options: one line each, in
// options.cpp. kUsage says what each does.
std::vector<tools::Option> OptionRecords(Options& options);

// False, with a one-line reason, for an option it doesn't know, a missing
// value or one name too many. With --game, the first name is the game
// folder and a second a settings file; else the one name is the file.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot);

extern const char* const kUsage;

}  // namespace check
