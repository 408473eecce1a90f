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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d.h"
#include "settings/settings.h"

namespace lumora {

// The value text of key in section, or defaultValue when the file can't be
// opened or has no such entry. A present key with nothing after '=' gives "".
std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue);

// Typed reads. A number that can't be read (no digits, out of the type's
// range) keeps the default, as a colour that can't be read does.
std::int32_t ReadIniInt(const std::string& path, const std::string& section,
                        const std::string& key, std::int32_t defaultValue);
float ReadIniFloat(const std::string& path, const std::string& section, const std::string& key,
                   float defaultValue);
bool ReadIniBool(const std::string& path, const std::string& section, const std::string& key,
                 bool defaultValue);
D3DCOLOR ReadIniColor(const std::string& path, const std::string& section,
                      const std::string& key, D3DCOLOR fallback);

// Empties list, fills it from "bound:A,R,G,B | bound:A,R,G,B ..." and sorts it
// by ascending bound. Entries that can't be read are skipped.
void ParseColorThresholds(const std::string& text, std::vector<ColorThreshold>& list);

// The conversions behind the typed reads, on a value text. Each reads a prefix
// and ignores the rest of the text, as the file format promises users.
std::optional<std::int32_t> ParseIniInt(std::string_view text);    // base 10, "12px" -> 12
std::optional<float> ParseIniFloat(std::string_view text);         // "2e1", ".5", "0x1p3", "inf"
std::optional<D3DCOLOR> ParseIniColor(std::string_view text);      // "A,R,G,B", low 8 bits each

// The 62 lines of the default settings file, LF line ends, UTF-8 without BOM.
extern const std::string_view DefaultSettingsText;

// Writes DefaultSettingsText in text mode (CR LF on Windows). A file that
// can't be created is silently not written.
void WriteDefaultSettingsFile(const std::string& path);

}  // namespace lumora
