#pragma once
// How the checker shows texts from the file and the values the plug-in uses.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/d3d.h"
#include "settings/settings.h"

namespace check {

// Bytes from the file as they can be shown in `backticks`: a tab as \t, other
// control bytes and bytes that aren't UTF-8 as \xNN; longer texts are cut to
// about maxColumns columns, ending in "...".
std::string Shown(std::string_view text, std::size_t maxColumns = 40);

// Shown(text) in backticks, as messages quote the file.
std::string Ticked(std::string_view text, std::size_t maxColumns = 40);

// The length of the UTF-8 character at text[at], or 0 when the bytes there
// are no well-formed character.
std::size_t CharLength(std::string_view text, std::size_t at);

// How many columns text takes in a console: one per character of UTF-8.
std::size_t Columns(std::string_view text);

// The file's form of a value: "0.35", "60", "255,35,185,35".
std::string FloatText(double value);
std::string ColorText(D3DCOLOR color);

// The whole number (Bool, Int) or the float (Float) a key stores.
std::string NumberText(lumora::SettingType type, double value);

// Blanks that ClassifyIniLine leaves in a key before '=': everything the
// eye takes for a space but a space.
bool EndsInOtherBlank(std::string_view key, std::size_t& blankStart);

// The text in lower case without spaces and tabs: how a section name the
// reader doesn't match is compared with the real ones.
std::string LowerWithoutBlanks(std::string_view text);

// The reports fit a console this wide.
inline constexpr std::size_t kConsoleColumns = 100;

// text with spaces after it up to columns, when it is shorter.
std::string Padded(std::string text, std::size_t columns);

// Breaks text at spaces so that no line passes the console's width; the
// lines after the first start with indent. Ends in a line feed.
std::string Wrapped(const std::string& text, const std::string& indent);

// "1 warning", "3 warnings".
std::string Plural(std::size_t count, const char* one, const char* many);

// A JSON string of bytes from a file: what isn't UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view text);

// A JSON list of items, each as write gives it: all on one line ("[a, b]"),
// or, given closeIndent, one item a line (each item writes its own indent)
// and the closing bracket on a line of its own, after closeIndent. An empty
// list is "[]" either way.
template <typename Items, typename Write>
std::string JsonList(const Items& items, Write write, const char* closeIndent = nullptr) {
    const bool lines = closeIndent != nullptr;
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += first ? (lines ? "\n" : "") : (lines ? ",\n" : ", ");
        out += write(item);
        first = false;
    }
    if (lines && !first) {
        out += '\n';
        out += closeIndent;
    }
    return out + "]";
}

}  // namespace check
