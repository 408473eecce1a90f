#pragma once
// The checker's report on a game folder: one line for each thing it looked
// at, the findings with what to do, the settings report of each file the
// plug-in reads, and one line that sums it up; as plain text or as JSON.
#include <string>

#include "check/game_folder.h"

namespace check {

// Fits a console kConsoleColumns wide.
std::string TextGameReport(const GameReport& report);
std::string JsonGameReport(const GameReport& report);

}  // namespace check
