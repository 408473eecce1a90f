#pragma once
// The operating-system services the plug-in needs: a clock, its own file
// name, file existence and changing the protection of code pages. Windows
// implements them with kernel32; the native build with POSIX, for the tests.
#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace lumora
