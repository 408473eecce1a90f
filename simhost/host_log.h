#pragma once
// The simulated host's log: one line per event, in the order things happened
// inside the process (host routines, plug-in hooks of stand-in plug-ins, the
// scenario's own observations). Written through at once, so a crash still
// leaves everything up to it on disk.
#include <string>

namespace simhost {

void OpenHostLog(const std::string& path);
void HostLog(const std::string& line);

// printf into a string, for log lines.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace simhost

// For stand-in plug-ins, found with GetProcAddress on the host executable.
extern "C" __declspec(dllexport) void __cdecl SimHostLog(const char* line);
