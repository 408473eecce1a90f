#pragma once
// The operating-system services the plug-in needs: a clock, its own file
// name, file existence and changing the protection of code pages. Windows
// implements them with kernel32; the native build with POSIX, for the tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumora {

std::uint32_t TickCountMs();

// Full path of the module holding the plug-in's code; when that module can't
// be found, the host executable's path; "" when no path can be had at all.
std::string OwnModulePath();

// True when anything (a file or a directory) exists at path.
bool PathExists(const std::string& path);

// Makes [address, address + size) writable, keeping the old protection so
// RestoreProtection can put it back. False when the protection can't change,
// in which case nothing may be written there.
bool MakeWritable(std::uintptr_t address, std::size_t size, std::uint32_t& oldProtection);
void RestoreProtection(std::uintptr_t address, std::size_t size, std::uint32_t oldProtection);

// Lets the processor see code that was just rewritten.
void FlushCode(std::uintptr_t address, std::size_t size);

// True when every byte of the range is committed and readable.
bool IsReadable(std::uintptr_t address, std::size_t size);

// --- Text files -------------------------------------------------------------
// Reading and writing the settings file, through the C library's streams in
// text mode: on Windows a CR LF pair reads as a line feed and a line feed is
// written as CR LF; elsewhere bytes pass unchanged.

// A file open for reading, closed by CloseTextFile.
struct TextFile;

// Null when path can't be opened for reading.
TextFile* OpenTextFile(const std::string& path);
// Reads up to size bytes into buffer; 0 at the end of the file or on an error.
std::size_t ReadTextFile(TextFile* file, char* buffer, std::size_t size);
void CloseTextFile(TextFile* file);

// Creates path, or empties it, and writes text in one operation. False when
// the file can't be created or not all of text was stored.
bool WriteTextFile(const std::string& path, std::string_view text);

}  // namespace lumora
