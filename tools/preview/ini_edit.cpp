/*
 * Scans the text line by line for the section's header and splices the new entry in right below
 * it, leaving older entries of the key where they are. Without such a header, the section is added
 * at the end. One CRLF anywhere makes the inserted lines end in CRLF too.
 */
#include "preview/ini_edit.h"

#include "settings/settings_file.h"

namespace preview {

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
        // The header as the plug-in's reader sees it.
        const lumora::IniLine parsed = lumora::ClassifyIniLine(line);
        if (parsed.kind == lumora::IniLineKind::Header && parsed.name == section) {
            std::string result = text.substr(0, lineEnd);
            // A header on an unfinished last line needs its line end first, or the entry would run
            // on from it.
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
