/*
 * Writes log lines to one file shared by the whole process; lines logged before OpenHostLog, or
 * after it failed, are dropped.
 */
#include "host_log.h"

#include <cstdarg>
#include <cstdio>

namespace simhost {
namespace {

std::FILE* logFile = nullptr;

}  // namespace

void OpenHostLog(const std::string& path) { logFile = std::fopen(path.c_str(), "wb"); }

void HostLog(const std::string& line) {
    if (logFile == nullptr) {
        return;
    }
    std::fputs(line.c_str(), logFile);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

std::string Format(const char* format, ...) {
    // A longer result is cut to 1023 characters and its terminator.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace simhost

extern "C" void __cdecl SimHostLog(const char* line) { simhost::HostLog(line); }
