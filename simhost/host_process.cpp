/*
 * Makes the host's own image stand in for the game: it writes calls and jumps at the game's code
 * addresses that lead to host routines, and fills the data cells the plug-in reads.
 * LayOutHostProcess comes first, since the image isn't writable before it; the setters and
 * LayOutCallSite then change single places. The host routines count and log their runs and return
 * values computed from the run number, so a caller can tell whether a result came back unchanged.
 */
#include "host_process.h"

#include <windows.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host_image.h"
#include "host_log.h"
#include "scene.h"

namespace simhost {
namespace {

// A routine's count right after its increment is its run number, which also determines the result
// it returns.
HostRoutineCounts counts;

constexpr std::uint8_t kCallRel32 = 0xE8;
constexpr std::uint8_t kJmpRel32 = 0xE9;
constexpr std::uint8_t kRet = 0xC3;
constexpr std::uintptr_t kPageSize = 0x1000;

std::uint32_t Address(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Writes a five-byte near call or jump; the bytes must be writable. The displacement counts from
// the next instruction, hence at + 5: from 0x53E293 to a routine at 0xCA1000 it is 0xCA1000 -
// 0x53E298 = 0x762D68.
void WriteBranch(std::uintptr_t at, std::uint8_t opcode, const void* target) {
    auto* code = reinterpret_cast<std::uint8_t*>(at);
    const std::int32_t displacement =
        static_cast<std::int32_t>(Address(target) - static_cast<std::uint32_t>(at + 5));
    code[0] = opcode;
    std::memcpy(code + 1, &displacement, sizeof displacement);
}

// Where execution of each site starts: the site itself, or the first push ahead of it once
// LayOutCallSite has laid out arguments.
std::uintptr_t frameCallEntry = kFrameCallSite;
std::uintptr_t patchCallEntry = kPatchCallSite;
// Executions of the call per frame, the outermost included, so 1 means no nesting.
int frameCallNesting = 1;
int frameCallDepth = 0;  // of the execution running now; 0 for the game's own

// " convention=NAME args=ok|wrong" for the log line of a routine that takes
// the four stack arguments.
std::string ArgumentsNote(const char* convention, std::uint32_t first, std::int32_t second,
                          float third, std::uint32_t fourth) {
    // The float is compared by its bits, because the call site pushes it as a raw 32-bit word.
    const bool intact =
        first == kCallArguments[0] && static_cast<std::uint32_t>(second) == kCallArguments[1] &&
        std::bit_cast<std::uint32_t>(third) == kCallArguments[2] && fourth == kCallArguments[3];
    return Format(" convention=%s args=%s", convention, intact ? "ok" : "wrong");
}

// Executes the frame's call once more from inside its routine, while the
// frame asks for more executions, and notes what that execution left behind.
void ExecuteNestedFrameCall(int run) {
    // With three executions asked for, depths 0 and 1 each start another, and depth 2 stops, as 2
    // + 1 >= 3.
    if (frameCallDepth + 1 >= frameCallNesting) {
        return;
    }
    ++frameCallDepth;
    HostCallOutcome outcome = {};
    // Enters through the call site's bytes instead of calling the routine directly, so whatever is
    // patched in there takes part in the nested execution too.
    SimExecuteHostCode(static_cast<std::uint32_t>(frameCallEntry), &outcome, 0);
    --frameCallDepth;
    // A 64-bit integer comes back in two registers, the high half in edx.
    const std::uint64_t returned = (static_cast<std::uint64_t>(outcome.edx) << 32) | outcome.eax;
    // The nested execution should have been the very next run, hence run + 1, even if it nested
    // further. The depth is already restored, so adding 1 names the execution that has just ended.
    HostLog(Format("nested-call depth=%d result=%s registers=%s", frameCallDepth + 1,
                   returned == FrameRoutineResult(run + 1) ? "ok" : "wrong",
                   CallerStateIntact(outcome) ? "ok" : "clobbered"));
}

std::uint64_t RunFrameRoutine(const std::string& note) {
    // Kept in a local, because a nested execution raises the counter again before this run
    // computes its own result.
    const int run = ++counts.frameRoutine;
    HostLog(Format("host-frame-routine run=%d depth=%d%s", run, frameCallDepth, note.c_str()));
    ExecuteNestedFrameCall(run);
    return FrameRoutineResult(run);
}

double RunPatchRoutine(const std::string& note) {
    const int run = ++counts.patchRoutine;
    HostLog(Format("host-patch-routine run=%d byte=0x%x%s", run, ReadHostByte(kPatchedByte),
                   note.c_str()));
    return PatchRoutineResult(run);
}

// The routine the game calls at 0x53E293 once per frame. Its 64-bit result
// lets the host check that a hook hands results back untouched.
extern "C" std::uint64_t __cdecl HostFrameRoutine() { return RunFrameRoutine(""); }

// The routine the game calls at 0x748CFB: it notes the byte the plug-in patches,
// which must still be the original when this runs.
extern "C" double __cdecl HostPatchRoutine() { return RunPatchRoutine(""); }

// The same routines for the code shapes with stack arguments.
extern "C" std::uint64_t __cdecl HostFrameRoutineCdecl(std::uint32_t first, std::int32_t second,
                                                       float third, std::uint32_t fourth) {
    return RunFrameRoutine(ArgumentsNote("cdecl", first, second, third, fourth));
}

// As stdcall, it pops its sixteen bytes of arguments itself, so LayOutCallSite puts no stack
// adjustment after this call.
extern "C" std::uint64_t __stdcall HostFrameRoutineStdcall(std::uint32_t first, std::int32_t second,
                                                           float third, std::uint32_t fourth) {
    return RunFrameRoutine(ArgumentsNote("stdcall", first, second, third, fourth));
}

extern "C" double __cdecl HostPatchRoutineCdecl(std::uint32_t first, std::int32_t second,
                                                float third, std::uint32_t fourth) {
    return RunPatchRoutine(ArgumentsNote("cdecl", first, second, third, fourth));
}

extern "C" double __stdcall HostPatchRoutineStdcall(std::uint32_t first, std::int32_t second,
                                                    float third, std::uint32_t fourth) {
    return RunPatchRoutine(ArgumentsNote("stdcall", first, second, third, fourth));
}

// The routine of each shape, for the frame's call site and the patch event's.
const void* HostRoutine(std::uintptr_t site, CallShape shape) {
    // Any site other than the frame's gets the patch event's routines.
    const bool frame = site == kFrameCallSite;
    switch (shape) {
        case CallShape::kCdecl:
            return frame ? reinterpret_cast<const void*>(&HostFrameRoutineCdecl)
                         : reinterpret_cast<const void*>(&HostPatchRoutineCdecl);
        case CallShape::kStdcall:
            return frame ? reinterpret_cast<const void*>(&HostFrameRoutineStdcall)
                         : reinterpret_cast<const void*>(&HostPatchRoutineStdcall);
        case CallShape::kPlain:
            break;
    }
    return frame ? reinterpret_cast<const void*>(&HostFrameRoutine)
                 : reinterpret_cast<const void*>(&HostPatchRoutine);
}

// Accepts the routines of both sites in all three shapes, whichever shape is laid out at the
// moment.
bool IsHostRoutine(std::uint32_t target) {
    for (const std::uintptr_t site : {kFrameCallSite, kPatchCallSite}) {
        for (const CallShape shape : {CallShape::kPlain, CallShape::kCdecl, CallShape::kStdcall}) {
            if (target == Address(HostRoutine(site, shape))) {
                return true;
            }
        }
    }
    return false;
}

// Hands out the scene's own record, not a copy, or null when the scene has no player.
extern "C" std::uint8_t* __cdecl HostFindPlayerPed(std::int32_t playerIndex) {
    ++counts.findPlayerPed;
    HostLog(Format("find-player-ped index=%d", static_cast<int>(playerIndex)));
    const Scene& scene = TheScene();
    return scene.playerPresent ? scene.player.record : nullptr;
}

// Returns 0 and leaves the outputs untouched when the point can't be projected. Otherwise both
// sizes are half the width over the depth: at width 640 and depth 10, 320 / 10 = 32.
extern "C" std::uint8_t __cdecl HostWorldToScreen(const Point3* world, Point3* screen, float* outW,
                                                  float* outH) {
    ++counts.worldToScreen;
    Point3 projected;
    if (!ProjectForHostRoutine(*world, projected)) {
        return 0;
    }
    *screen = projected;
    // The game hands back the size of one world unit at that depth.
    *outW = *outH = static_cast<float>(TheScene().width) * 0.5f / projected.z;
    return 1;
}

bool Protect(std::uintptr_t start, std::uintptr_t end, DWORD protection) {
    DWORD old = 0;
    return VirtualProtect(reinterpret_cast<void*>(start), end - start, protection, &old) != 0;
}

}  // namespace

bool LayOutHostProcess(std::string& whyNot) {
    // Everything below writes to fixed addresses, so an image linked elsewhere must be refused
    // before the first write.
    if (Address(lumoraHostImage) != kImageStart) {
        whyNot = Format("the host image starts at 0x%x, not 0x401000", Address(lumoraHostImage));
        return false;
    }
    // Pages not listed as code below keep this protection, which is why SetClock and SetDeviceCell
    // can write their cells directly.
    if (!Protect(kImageStart, kImageEnd, PAGE_READWRITE)) {
        whyNot = "the host image can't be made writable";
        return false;
    }
    // 0x53E293: call the frame routine; ret. Same shape at 0x748CFB.
    WriteBranch(kFrameCallSite, kCallRel32, reinterpret_cast<const void*>(&HostFrameRoutine));
    *reinterpret_cast<std::uint8_t*>(kFrameCallSite + 5) = kRet;
    WriteBranch(kPatchCallSite, kCallRel32, reinterpret_cast<const void*>(&HostPatchRoutine));
    *reinterpret_cast<std::uint8_t*>(kPatchCallSite + 5) = kRet;
    *reinterpret_cast<std::uint8_t*>(kPatchedByte) = kOriginalPatchedByte;
    // These addresses are routine entries, not call sites. A jump leaves the caller's return
    // address and arguments on the stack as they were, so the host routine returns straight to the
    // caller.
    WriteBranch(kFindPlayerPed, kJmpRel32, reinterpret_cast<const void*>(&HostFindPlayerPed));
    WriteBranch(kWorldToScreen, kJmpRel32, reinterpret_cast<const void*>(&HostWorldToScreen));

    // Code pages read and execute, as in the game's image.
    for (const std::uintptr_t code :
         {kBuildWordAddress, kFrameCallSite, kPatchCallSite, kFindPlayerPed, kWorldToScreen}) {
        // Rounds down to the page start: 0x53E293 gives 0x53E000, a page that also holds the
        // patched byte at 0x53E1EC. Writing there afterwards needs the protection changed first.
        const std::uintptr_t page = code & ~(kPageSize - 1);
        if (!Protect(page, page + kPageSize, PAGE_EXECUTE_READ)) {
            whyNot = Format("can't protect the code page at 0x%x", static_cast<unsigned>(page));
            return false;
        }
    }
    // The code was written as data, so the processor must drop any instructions it fetched from
    // here earlier.
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(kImageStart),
                          kImageEnd - kImageStart);
    return true;
}

// The page is read and execute only after the layout, so it is opened for this write and then
// given its former protection back.
void SetBuildWord(std::uint32_t word) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(kBuildWordAddress), 4, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(reinterpret_cast<void*>(kBuildWordAddress), &word, sizeof word);
    VirtualProtect(reinterpret_cast<void*>(kBuildWordAddress), 4, old, &old);
}

// Replaces exactly the five bytes of the near call; pushes before it and the return after it stay.
void SetCallSiteBytes(std::uintptr_t site, const std::uint8_t (&bytes)[5]) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(reinterpret_cast<void*>(site), bytes, 5);
    VirtualProtect(reinterpret_cast<void*>(site), 5, old, &old);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(site), 5);
}

// Stores the bare pointer without taking a reference, so the cell doesn't keep the device alive.
void SetDeviceCell(IDirect3DDevice9* device) {
    std::memcpy(reinterpret_cast<void*>(kDeviceCell), &device, sizeof device);
}

void SetClock(std::uint32_t milliseconds) {
    std::memcpy(reinterpret_cast<void*>(kClockCell), &milliseconds, sizeof milliseconds);
}

std::uint32_t Clock() {
    std::uint32_t milliseconds = 0;
    std::memcpy(&milliseconds, reinterpret_cast<const void*>(kClockCell), sizeof milliseconds);
    return milliseconds;
}

// Keeps the call at the site's fixed address and puts the pushes in front of it: four pushes of
// five bytes move the frame's entry from 0x53E293 back to 0x53E27F.
void LayOutCallSite(std::uintptr_t site, CallShape shape) {
    constexpr std::uint8_t kPushImm32 = 0x68;
    constexpr std::uint8_t kAddEspImm8[2] = {0x83, 0xC4};
    constexpr std::size_t kPushBytes = 5;
    const std::size_t argumentCount = shape == CallShape::kPlain ? 0 : std::size(kCallArguments);
    const std::uintptr_t entry = site - argumentCount * kPushBytes;
    // Room for the longest ending, 5 + 3 + 1 bytes. Without the stack adjustment the return sits
    // at site + 5, and the bytes after it are left alone.
    const std::uintptr_t end = site + 9;  // call, add esp, ret
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(entry), end - entry, PAGE_EXECUTE_READWRITE, &old);
    auto* code = reinterpret_cast<std::uint8_t*>(entry);
    // The last argument is pushed first, as cdecl and stdcall both expect, so argument 0 ends up
    // on top of the stack when the call is made.
    for (std::size_t i = argumentCount; i-- > 0;) {  // push argument i
        *code++ = kPushImm32;
        std::memcpy(code, &kCallArguments[i], sizeof kCallArguments[i]);
        code += sizeof kCallArguments[i];
    }
    // This overwrites whatever stood at the site, so a hook patched in earlier is gone after a new
    // layout.
    WriteBranch(site, kCallRel32, HostRoutine(site, shape));  // call routine
    code = reinterpret_cast<std::uint8_t*>(site + 5);
    if (shape == CallShape::kCdecl) {  // add esp, 16
        *code++ = kAddEspImm8[0];
        *code++ = kAddEspImm8[1];
        *code++ = static_cast<std::uint8_t>(argumentCount * sizeof(std::uint32_t));
    }
    *code = kRet;
    VirtualProtect(reinterpret_cast<void*>(entry), end - entry, old, &old);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(entry), end - entry);
    (site == kFrameCallSite ? frameCallEntry : patchCallEntry) = entry;
}

// The address to execute to run a site with its arguments; an address that is neither site comes
// back unchanged.
std::uintptr_t CallSiteEntry(std::uintptr_t site) {
    return site == kFrameCallSite ? frameCallEntry : site == kPatchCallSite ? patchCallEntry : site;
}

// Anything below 2 leaves just the outermost execution.
void SetFrameCallNesting(int executions) { frameCallNesting = executions; }

// Undoes WriteBranch's arithmetic: bytes e8 68 2d 76 00 at 0x53E293 give 0x53E298 + 0x762D68 =
// 0xCA1000. The opcode isn't checked, so the target means something only when the first byte is a
// near call or jump.
std::string DescribeCallSite(std::uintptr_t site) {
    const auto* code = reinterpret_cast<const std::uint8_t*>(site);
    std::int32_t displacement = 0;
    std::memcpy(&displacement, code + 1, sizeof displacement);
    const std::uint32_t target =
        static_cast<std::uint32_t>(site) + 5 + static_cast<std::uint32_t>(displacement);
    const bool hostRoutine = IsHostRoutine(target);
    return Format("bytes=%02x %02x %02x %02x %02x target=0x%x (%s)", code[0], code[1], code[2],
                  code[3], code[4], target, hostRoutine ? "host-routine" : "elsewhere");
}

// Volatile forces a real read each time, since the plug-in changes these bytes without the
// compiler knowing.
std::uint8_t ReadHostByte(std::uintptr_t address) {
    return *reinterpret_cast<const volatile std::uint8_t*>(address);
}

// Gives 0 if the query fails, as info starts zeroed.
std::uint32_t PageProtection(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info);
    return info.Protect;
}

// Refers to the live counters, so a caller comparing before and after needs its own copy.
const HostRoutineCounts& RoutineCounts() { return counts; }

// Both halves carry the run number, so losing either register shows: run 1 gives
// 0x5EED000100000001, run 2 gives 0x5EED000200000002.
std::uint64_t FrameRoutineResult(int run) {
    return 0x5EED000000000000ull + static_cast<std::uint64_t>(run) * 0x100000001ull;
}

// Run 1 gives 1235.5. A double holds such halves exactly, so results can be compared for equality.
double PatchRoutineResult(int run) { return 1234.5 + run; }

}  // namespace simhost
