#pragma once
// lumora-check --fix: the repairs of a settings file whose intent is certain,
// each made with the tools' lossless writer and shown like a compiler's
// fix-it (the line before and after), and for every finding left, why it
// was not repaired.
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/settings_bytes.h"

namespace check {

struct AppliedFix {
    std::string check;   // the kind of finding it repairs
    int line = 0;        // 1-based; 0 for the file as a whole
    std::string what;    // "`BarWidht` becomes `BarWidth`"
    std::string before;  // the line's bytes before and after (empty for line 0)
    std::string after;
};

struct LeftFinding {
    Finding finding;
    std::string whyNot;  // why its intent is not certain
};

struct FixOutcome {
    // The file's bytes as a diff shows them: as they were, or, for a UTF-16
    // file written again as single bytes, those bytes.
    std::string before;
    std::string raw;  // the file's bytes with every fix made
    std::vector<AppliedFix> fixes;
    std::vector<LeftFinding> left;  // the findings of the fixed text
};

// Makes every certain repair of the file's bytes, one at a time, each on the
// text the last one gave, until none is left. The file itself is not touched.
FixOutcome FixSettings(const std::string& path, const SettingsBytes& bytes);

// The fixes and the findings left, as lumora-check --fix prints them.
std::string TextFixes(const std::string& path, const FixOutcome& outcome);

// A unified diff from the old bytes to the new, under the path's name;
// empty when they are the same.
std::string UnifiedDiff(const std::string& path, const std::string& before,
                        const std::string& after);

}  // namespace check
