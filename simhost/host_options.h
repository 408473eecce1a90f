#pragma once
// The simulated host's command line, read as the players' tools read theirs:
//
//   simhost.exe --game-dir DIR --scenario FILE --out DIR
#include <string>
#include <vector>

#include "common/command_line.h"
#include "scenario.h"

namespace simhost {

extern const char* const kHostUsage;

// The options, each setting its field of options.
std::vector<tools::Option> HostOptionRecords(RunOptions& options);

// False, with a one-line reason, for an option the host doesn't know, a
// value missing, a name on its own, or one of the three options missing
// (none is, when help is asked for).
bool ReadHostCommandLine(const std::vector<std::string>& args, RunOptions& options, bool& help,
                         std::string& whyNot);

}  // namespace simhost
