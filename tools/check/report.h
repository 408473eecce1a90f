#pragma once
// The checker's report on a settings file: the value of every key and why,
// then the problems in the text, as plain text or as JSON.
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/load_report.h"
#include "check/settings_bytes.h"
#include "check/text_format.h"
#include "check/text_pass.h"

namespace check {

struct Report {
    std::string path;  // as the user gave it
    TextPass pass;
    LoadReport load;
    std::vector<Finding> findings;  // the file's first, then by line
};

Report CheckSettings(const std::string& path, const SettingsBytes& bytes);

Tally TallyOf(const Report& report);

// 0 when the plug-in reads the file as written (keys that are missing take
// their defaults, as meant), 1 when it ignores, changes or doesn't know
// something in it.
int ExitStatus(const Report& report);

// Fits a console 100 columns wide.
std::string TextReport(const Report& report);
std::string JsonReport(const Report& report);

// What can't be examined, a settings file or a game folder, and why: there
// is no report.
struct NoReport {
    const char* subject;  // as JSON names it: "file" or "game"
    std::string path;     // as the player gave it
    std::string whyNot;
};

// One line of text, or the same in JSON.
std::string TextError(const NoReport& error);
std::string JsonError(const NoReport& error);

}  // namespace check
