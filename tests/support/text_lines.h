#pragma once
// Text helpers for tests that compare what a program wrote with what it
// should have written, whichever line ends it used.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::test {

// The lines of text, each without its '\n' or "\r\n".
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The text as a Windows program writes it in text mode: every '\n' as "\r\n".
inline std::string WithCrLf(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

}  // namespace lumora::test
