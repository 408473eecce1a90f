#pragma once
// The settings file: an INI text read by a small reader of our own, one key per
// lookup, and the commented default file written when none exists.
//
// Syntax, as the reader sees it: lines are trimmed of leading blanks and
// trailing blanks and carriage returns; blank lines and lines starting with ';'
// or '#' are skipped; "[Name]" opens a section (a missing ']' takes the rest of
// the line); "Key = Value" is an entry, split at the first '='. The first
// matching entry of the asked section wins. Everything is compared byte for
// byte, letter case included.
//
// The reader is layered so that tests, fuzzers and tools can feed it text:
// ClassifyIniLine reads one line, FindIniValue scans a line source once, an
// IniSource gives every lookup a fresh scan of a text or a file, and the typed
// reads convert what a lookup found.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/d3d.h"

namespace lumora {

// What one line of the text is, once trimmed.
enum class IniLineKind {
    Blank,
    Comment,  // starts with ';' or '#'
    Header,   // starts with '['
    Entry,    // holds an '='
    Other,    // none of these: the reader passes over it
};

struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    // Header: the section's name, untrimmed, up to the first ']' or the end of
    // the line. Entry: the key, without the spaces before its '='.
    std::string_view name;
    // Entry: the text after the '=', without the spaces that begin it.
    std::string_view value;
    // Header: whether a ']' ended the name.
    bool closed = false;
};

// Reads one line of the text (without its line feed). The views point into line.
IniLine ClassifyIniLine(std::string_view line);

// A line as ClassifyIniLine reads it: without the blanks that begin it and the
// blanks and carriage returns that end it.
std::string_view TrimIniLine(std::string_view line);

// The lines of a text, in order: each call of next puts the next line, without
// its line feed, into line and returns true, or returns false at the end. A
// last line without a line feed is still a line.
struct IniLineSource {
    bool (*next)(void* state, std::string& line);
    void* state;
};

// The lines of a text in memory, for FindIniValue or any other single pass:
// the source reads from lines, which must outlive it.
struct IniTextLines {
    std::string_view rest;  // what is still to be read
};
IniLineSource IniTextLineSource(IniTextLines& lines);

// One pass over lines: the value of the first entry named key in a block of
// section, or nothing.
std::optional<std::string> FindIniValue(IniLineSource lines, std::string_view section,
                                        std::string_view key);

// Settings text that every lookup scans afresh from its first line: a text in
// memory, or a file opened, read and closed for each lookup. The text or the
// path must outlive the source.
struct IniSource {
    std::optional<std::string> (*lookup)(std::string_view origin, std::string_view section,
                                         std::string_view key);
    std::string_view origin;  // the text itself, or the file's path
};

IniSource IniTextSource(std::string_view text);
// A file that can't be opened reads as a text without entries.
IniSource IniFileSource(std::string_view path);

// What a read found, for a tool that explains a load; the plug-in asks for
// nothing and gets the same values.
struct IniReadDetails {
    bool present = false;      // the source has an entry for the key
    std::string text;          // present: the entry's value text
    bool converted = false;    // numbers and colours: the text converted
    std::size_t textRead = 0;  // converted: how much of the text the conversion read
};

// The value text of key in section, or defaultValue when the source has no
// such entry. A present key with nothing after '=' gives "".
std::string ReadIniString(const IniSource& source, std::string_view section, std::string_view key,
                          const std::string& defaultValue, IniReadDetails* details = nullptr);

// Typed reads. A number that can't be read (no digits, out of the type's
// range) keeps the default, as a colour that can't be read does.
std::int32_t ReadIniInt(const IniSource& source, std::string_view section, std::string_view key,
                        std::int32_t defaultValue, IniReadDetails* details = nullptr);
float ReadIniFloat(const IniSource& source, std::string_view section, std::string_view key,
                   float defaultValue, IniReadDetails* details = nullptr);
bool ReadIniBool(const IniSource& source, std::string_view section, std::string_view key,
                 bool defaultValue, IniReadDetails* details = nullptr);
D3DCOLOR ReadIniColor(const IniSource& source, std::string_view section, std::string_view key,
                      D3DCOLOR fallback, IniReadDetails* details = nullptr);

// The conversions behind the typed reads, on a value text. Each reads a prefix
// and ignores the rest of the text, as the file format promises users; end,
// when given, receives the length of the prefix that was read, so a caller can
// tell what followed the value. Nothing when the text can't be read.
std::optional<std::int32_t> ParseIniInt(std::string_view text,  // base 10, "12px" -> 12
                                        std::size_t* end = nullptr);
std::optional<float> ParseIniFloat(std::string_view text,  // "2e1", ".5", "0x1p3", "inf"
                                   std::size_t* end = nullptr);
std::optional<D3DCOLOR> ParseIniColor(std::string_view text,  // "A,R,G,B", low 8 bits each
                                      std::size_t* end = nullptr);

// The text without the leading or trailing characters that are in blanks.
std::string_view TrimLeft(std::string_view text, std::string_view blanks);
std::string_view TrimRight(std::string_view text, std::string_view blanks);

// The 62 lines of the default settings file, LF line ends, UTF-8 without BOM.
extern const std::string_view DefaultSettingsText;

// Writes DefaultSettingsText in text mode (CR LF on Windows). A file that
// can't be created is silently not written.
void WriteDefaultSettingsFile(const std::string& path);

}  // namespace lumora
