#pragma once
// What a tool's usage text says about its options, for tests that hold it to
// the tool's option records.
#include <set>
#include <sstream>
#include <string>

#include "common/command_line.h"

namespace lumora::test {

// The options the usage describes: the first word of each line that starts
// with "  --", without its dashes.
inline std::set<std::string> UsageOptions(const std::string& usage) {
    std::set<std::string> names;
    std::istringstream in(usage);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  --", 0) == 0) {
            names.insert(line.substr(4, line.find(' ', 4) - 4));
        }
    }
    return names;
}

// The options a tool reads: its records, and help.
inline std::set<std::string> RecordedOptions(const std::vector<tools::Option>& records) {
    std::set<std::string> names = {"help"};
    for (const tools::Option& record : records) {
        names.insert(record.name);
    }
    return names;
}

}  // namespace lumora::test
