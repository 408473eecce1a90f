#include "ini_edit.h"

namespace preview {
namespace {

// The section a header line opens, as the plug-in reads it: the text after
// "[" up to the first "]", after leading blanks; false for other lines.
bool HeaderName(const std::string& line, std::string& name) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '[') {
        return false;
    }
    const std::size_t close = line.find(']', start);
    name =
        line.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    // A header without "]" runs to the end of the line, less its trailing blanks.
    if (close == std::string::npos) {
        name.erase(name.find_last_not_of(" \t\r") + 1);
    }
    return true;
}

}  // namespace

std::string WithIniValue(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value) {
    const bool crlf = text.find("\r\n") != std::string::npos;
    const std::string newline = crlf ? "\r\n" : "\n";
    const std::string entry = key + " = " + value + newline;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        line.erase(line.find_last_not_of("\r\n") + 1);
        std::string name;
        if (HeaderName(line, name) && name == section) {
            std::string result = text.substr(0, lineEnd);
            if (result.back() != '\n') {
                result += newline;
            }
            return result + entry + text.substr(lineEnd);
        }
        lineStart = lineEnd;
    }
    std::string result = text;
    if (!result.empty() && result.back() != '\n') {
        result += newline;
    }
    return result + newline + "[" + section + "]" + newline + entry;
}

}  // namespace preview
