#pragma once
// lumora-check's command line.
#include <string>
#include <vector>

namespace check {

struct Options {
    std::string file = "Lumora.ini";  // in the current folder, where players run it
    bool json = false;
    bool listChecks = false;
    bool defaults = false;
    bool version = false;
    bool help = false;
    std::string statusFile;  // where the exit code goes too (for runs under an emulator)
};

// False, with a one-line reason, for an option it doesn't know, a missing
// value or a second file.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot);

extern const char* const kUsage;

}  // namespace check
