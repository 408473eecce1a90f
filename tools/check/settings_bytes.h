#pragma once
// The settings file as the plug-in in the game reads it. The plug-in opens it
// through the C library in Windows' text mode, where a CR LF pair reads as a
// line feed and a Ctrl-Z byte ends the file; the checker reads it the same way
// on every system, so a report made on Linux is the report of the game.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace check {

struct SettingsBytes {
    std::string raw;   // the file's bytes
    std::string text;  // what the plug-in reads of them
    // The first Ctrl-Z byte in raw, where the plug-in stops reading.
    std::optional<std::size_t> endOfFile;
};

// Lumora's own settings file is a few KB; a larger file than this is
// none, and the checker doesn't read it.
inline constexpr std::uint64_t kMaxSettingsBytes = 16u << 20;

// False, with a short reason ("no such file", "is a folder, not a file", "is
// a named pipe (FIFO), not a file", ...), when the file can't be read: only
// regular files of at most kMaxSettingsBytes are.
bool ReadSettingsFile(const std::string& path, SettingsBytes& bytes, std::string& whyNot);

// Bytes held in memory (a tool's edited text) as the plug-in would read them
// from a file.
SettingsBytes BytesOfText(std::string raw);

}  // namespace check
