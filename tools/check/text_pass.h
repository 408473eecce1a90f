#pragma once
// One pass over the lines of a settings file, as the plug-in's reader takes
// them (ClassifyIniLine over the same line source), for what the reader
// passes over: hidden headers, sections and keys it doesn't know, repeated
// keys and lines that are nothing.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "check/findings.h"
#include "check/settings_bytes.h"

namespace check {

// Where the entry the plug-in uses for a key is.
struct KeyLine {
    int line = 0;
    std::size_t valueColumn = 0;  // byte offset of the value in the line
};

struct TextPass {
    std::vector<std::string> lines;  // what the plug-in reads, one per line
    std::vector<Finding> findings;   // in the order of the lines
    // (section, key) of each key the plug-in knows and finds, at its first entry.
    std::map<std::pair<std::string, std::string>, KeyLine> keyLines;
};

TextPass ScanText(const SettingsBytes& bytes);

}  // namespace check
