#pragma once
// Lays the simulated host out like a GTA-SA 1.0 process: code bytes, call
// sites, routines, data cells and the game's records at the addresses and
// offsets the plug-in reads.
#include <cstdint>
#include <string>

#include <d3d9.h>

#include "game_layout.h"

namespace simhost {

// Makes the image's game range writable data, writes the code bytes, the
// call sites and the routine entry points, and protects the code pages as
// the game's are (read and execute). Returns false, with a reason, when the
// image isn't where the game's addresses are.
bool LayOutHostProcess(std::string& whyNot);

// Replaces the word at 0x401000 that tells the game's build.
void SetBuildWord(std::uint32_t word);

// Overwrites the five bytes of a call site, as another build or another
// plug-in might have left them.
void SetCallSiteBytes(std::uintptr_t site, const std::uint8_t (&bytes)[5]);

void SetDeviceCell(IDirect3DDevice9* device);
void SetClock(std::uint32_t milliseconds);
std::uint32_t Clock();

// The shapes of the game's code around a call site: the call alone, or four
// stack arguments pushed before it that the caller pops after it (cdecl) or
// that the routine pops as it returns (stdcall).
enum class CallShape { kPlain, kCdecl, kStdcall };

// The four arguments of the shapes that have them, first to last: two
// integers, a float (30.5f) and a pointer-sized word. The code pushes them
// last to first, as a C compiler would.
inline constexpr std::uint32_t kCallArguments[4] = {0x0A1A2A3A, 0xFFFFFFF9, 0x41F40000, 0xC0DEC0DE};

// Lays the code around a call site out in a shape, the call still at the
// site and pointing at the host routine of that shape; the code returns to
// whoever executes it. To be done before a plug-in hooks the site.
void LayOutCallSite(std::uintptr_t site, CallShape shape);

// Where the game's code that makes the call at site starts: the site itself,
// or the first push of its arguments.
std::uintptr_t CallSiteEntry(std::uintptr_t site);

// How many times each frame executes the call at 0x53E293: every execution
// after the first runs from inside the frame routine of the one before and
// logs what the inner one left behind. 1 by default.
void SetFrameCallNesting(int executions);

// The current bytes at a call site, as "E8 xx xx xx xx", and its target.
std::string DescribeCallSite(std::uintptr_t site);
std::uint8_t ReadHostByte(std::uintptr_t address);
std::uint32_t PageProtection(std::uintptr_t address);

// How many times each host routine ran, and what the frame routine returned.
struct HostRoutineCounts {
    int frameRoutine = 0;
    int patchRoutine = 0;
    int findPlayerPed = 0;
    int worldToScreen = 0;
};
const HostRoutineCounts& RoutineCounts();

// The value the frame routine returns on its nth run, and the patch routine's.
std::uint64_t FrameRoutineResult(int run);
double PatchRoutineResult(int run);

}  // namespace simhost
