#include "host_process.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host_image.h"
#include "host_log.h"
#include "scene.h"

namespace simhost {
namespace {

HostRoutineCounts counts;

constexpr std::uint8_t kCallRel32 = 0xE8;
constexpr std::uint8_t kJmpRel32 = 0xE9;
constexpr std::uint8_t kRet = 0xC3;
constexpr std::uintptr_t kPageSize = 0x1000;

std::uint32_t Address(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

void WriteBranch(std::uintptr_t at, std::uint8_t opcode, const void* target) {
    auto* code = reinterpret_cast<std::uint8_t*>(at);
    const std::int32_t displacement =
        static_cast<std::int32_t>(Address(target) - static_cast<std::uint32_t>(at + 5));
    code[0] = opcode;
    std::memcpy(code + 1, &displacement, sizeof displacement);
}

// The routine the game calls at 0x53E293 once per frame. Its 64-bit result
// lets the host check that a hook hands results back untouched.
extern "C" std::uint64_t __cdecl HostFrameRoutine() {
    const int run = ++counts.frameRoutine;
    HostLog(Format("host-frame-routine run=%d", run));
    return FrameRoutineResult(run);
}

// The routine the game calls at 0x748CFB: it notes the byte the plug-in patches,
// which must still be the original when this runs.
extern "C" double __cdecl HostPatchRoutine() {
    const int run = ++counts.patchRoutine;
    HostLog(Format("host-patch-routine run=%d byte=0x%x", run, ReadHostByte(kPatchedByte)));
    return PatchRoutineResult(run);
}

extern "C" std::uint8_t* __cdecl HostFindPlayerPed(std::int32_t playerIndex) {
    ++counts.findPlayerPed;
    HostLog(Format("find-player-ped index=%d", static_cast<int>(playerIndex)));
    const Scene& scene = TheScene();
    return scene.playerPresent ? scene.player.record : nullptr;
}

extern "C" std::uint8_t __cdecl HostWorldToScreen(const Point3* world, Point3* screen,
                                                  float* outW, float* outH) {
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
    if (Address(lumoraHostImage) != kImageStart) {
        whyNot = Format("the host image starts at 0x%x, not 0x401000", Address(lumoraHostImage));
        return false;
    }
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
    WriteBranch(kFindPlayerPed, kJmpRel32, reinterpret_cast<const void*>(&HostFindPlayerPed));
    WriteBranch(kWorldToScreen, kJmpRel32, reinterpret_cast<const void*>(&HostWorldToScreen));

    // Code pages read and execute, as in the game's image.
    for (const std::uintptr_t code :
         {kBuildWordAddress, kFrameCallSite, kPatchCallSite, kFindPlayerPed, kWorldToScreen}) {
        const std::uintptr_t page = code & ~(kPageSize - 1);
        if (!Protect(page, page + kPageSize, PAGE_EXECUTE_READ)) {
            whyNot = Format("can't protect the code page at 0x%x", static_cast<unsigned>(page));
            return false;
        }
    }
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(kImageStart),
                          kImageEnd - kImageStart);
    return true;
}

void SetBuildWord(std::uint32_t word) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(kBuildWordAddress), 4, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(reinterpret_cast<void*>(kBuildWordAddress), &word, sizeof word);
    VirtualProtect(reinterpret_cast<void*>(kBuildWordAddress), 4, old, &old);
}

void SetCallSiteBytes(std::uintptr_t site, const std::uint8_t (&bytes)[5]) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(site), 5, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(reinterpret_cast<void*>(site), bytes, 5);
    VirtualProtect(reinterpret_cast<void*>(site), 5, old, &old);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(site), 5);
}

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

std::string DescribeCallSite(std::uintptr_t site) {
    const auto* code = reinterpret_cast<const std::uint8_t*>(site);
    std::int32_t displacement = 0;
    std::memcpy(&displacement, code + 1, sizeof displacement);
    const std::uint32_t target = static_cast<std::uint32_t>(site) + 5 +
                                 static_cast<std::uint32_t>(displacement);
    const bool hostRoutine =
        target == Address(reinterpret_cast<const void*>(&HostFrameRoutine)) ||
        target == Address(reinterpret_cast<const void*>(&HostPatchRoutine));
    return Format("bytes=%02x %02x %02x %02x %02x target=0x%x (%s)", code[0], code[1], code[2],
                  code[3], code[4], target, hostRoutine ? "host-routine" : "elsewhere");
}

std::uint8_t ReadHostByte(std::uintptr_t address) {
    return *reinterpret_cast<const volatile std::uint8_t*>(address);
}

std::uint32_t PageProtection(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info);
    return info.Protect;
}

const HostRoutineCounts& RoutineCounts() {
    return counts;
}

std::uint64_t FrameRoutineResult(int run) {
    return 0x5EED000000000000ull + static_cast<std::uint64_t>(run) * 0x100000001ull;
}

double PatchRoutineResult(int run) {
    return 1234.5 + run;
}

}  // namespace simhost
