#include "host_exit.h"

#include <windows.h>

#include <cstdio>

namespace simhost {

void EndHostProcess(int exitCode) {
    std::fflush(nullptr);
    const UINT code = static_cast<UINT>(exitCode);
    TerminateProcess(GetCurrentProcess(), code);
    // TerminateProcess doesn't return for the calling process; this is in
    // case a system ever refuses it.
    ExitProcess(code);
}

}  // namespace simhost
