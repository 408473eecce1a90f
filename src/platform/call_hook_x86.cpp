// The hook placed on a host call site, as 32-bit x86 machine code.
//
// The game executes `call routine` at the site. We point that call at a small
// thunk of our own that:
//   1. takes the game's return address off the stack and keeps it in the
//      event's own return-address stack, so the routine finds its arguments
//      exactly where the game put them;
//   2. calls the routine the site targeted when we hooked it (which may be
//      another plug-in's hook), whatever its calling convention;
//   3. keeps the routine's results (eax, edx and the x87 registers, where a
//      float comes back), runs the event's callbacks, restores the results;
//   4. returns to the game.
// If the same call nests deeper than the return-address stack, the thunk just
// jumps to the routine, which then returns straight to the game.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "platform/host_events.h"
#include "platform/os.h"

namespace lumora {

extern "C" void __cdecl LumoraRunHookedCallbacks(const HostEvent* event) {
    RunHostEventCallbacks(*event);
}

namespace {

#pragma pack(push, 1)
struct HookThunk {
    // Entry: [esp] = the game's return address, the routine's arguments above it.
    std::uint8_t pushEax = 0x50;                               // push eax
    std::uint8_t loadNesting = 0xA1;                           // mov eax, [nesting]
    std::uint32_t nesting1 = 0;
    std::uint8_t cmpNesting[2] = {0x83, 0xF8};                 // cmp eax, imm8
    std::uint8_t maxNesting = kMaxHookNesting;
    std::uint8_t jaeTooDeep = 0x73;                            // jae tooDeep
    std::uint8_t tooDeepRel8 = 0;
    std::uint8_t pushEdx = 0x52;                               // push edx
    std::uint8_t loadReturn[4] = {0x8B, 0x54, 0x24, 0x08};     // mov edx, [esp+8]
    std::uint8_t storeReturn[3] = {0x89, 0x14, 0x85};          // mov [returns+eax*4], edx
    std::uint32_t returns1 = 0;
    std::uint8_t incNesting[2] = {0xFF, 0x05};                 // inc dword [nesting]
    std::uint32_t nesting2 = 0;
    std::uint8_t popEdx = 0x5A;                                // pop edx
    std::uint8_t popEax = 0x58;                                // pop eax
    std::uint8_t dropReturn[3] = {0x83, 0xC4, 0x04};           // add esp, 4
    std::uint8_t callRoutine[2] = {0xFF, 0x15};                // call [originalTarget]
    std::uint32_t original1 = 0;
    // Back from the routine.
    std::uint8_t keepEax = 0x50;                               // push eax
    std::uint8_t keepEdx = 0x52;                               // push edx
    std::uint8_t reserveFpu[3] = {0x83, 0xEC, 0x6C};           // sub esp, 108
    std::uint8_t saveFpu[3] = {0xDD, 0x34, 0x24};              // fnsave [esp]
    std::uint8_t pushEvent = 0x68;                             // push event
    std::uint32_t event = 0;
    std::uint8_t callCallbacks = 0xE8;                         // call LumoraRunHookedCallbacks
    std::int32_t callbacksRel32 = 0;
    std::uint8_t popEvent[3] = {0x83, 0xC4, 0x04};             // add esp, 4
    std::uint8_t restoreFpu[3] = {0xDD, 0x24, 0x24};           // frstor [esp]
    std::uint8_t releaseFpu[3] = {0x83, 0xC4, 0x6C};           // add esp, 108
    std::uint8_t decNesting[2] = {0xFF, 0x0D};                 // dec dword [nesting]
    std::uint32_t nesting3 = 0;
    std::uint8_t loadNesting2 = 0xA1;                          // mov eax, [nesting]
    std::uint32_t nesting4 = 0;
    std::uint8_t loadSavedReturn[3] = {0x8B, 0x04, 0x85};      // mov eax, [returns+eax*4]
    std::uint32_t returns2 = 0;
    std::uint8_t swapReturn[4] = {0x87, 0x44, 0x24, 0x04};     // xchg eax, [esp+4]
    std::uint8_t restoreEdx = 0x5A;                            // pop edx
    std::uint8_t returnToGame = 0xC3;                          // ret
    // tooDeep:
    std::uint8_t restoreEax = 0x58;                            // pop eax
    std::uint8_t jumpRoutine[2] = {0xFF, 0x25};                // jmp [originalTarget]
    std::uint32_t original2 = 0;
};
#pragma pack(pop)

std::uint32_t AddressOf(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

HookThunk* BuildThunk(HostEvent& event) {
    void* memory = VirtualAlloc(nullptr, sizeof(HookThunk), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* thunk = new (memory) HookThunk;
    const std::uint32_t base = AddressOf(thunk);
    thunk->nesting1 = thunk->nesting2 = thunk->nesting3 = thunk->nesting4 =
        AddressOf(&event.nesting);
    thunk->returns1 = thunk->returns2 = AddressOf(event.returnAddresses);
    thunk->original1 = thunk->original2 = AddressOf(&event.originalTarget);
    thunk->event = AddressOf(&event);
    thunk->tooDeepRel8 = static_cast<std::uint8_t>(offsetof(HookThunk, restoreEax) -
                                                   (offsetof(HookThunk, tooDeepRel8) + 1));
    const std::uint32_t afterCall = base + offsetof(HookThunk, callbacksRel32) + 4;
    thunk->callbacksRel32 = static_cast<std::int32_t>(
        AddressOf(reinterpret_cast<const void*>(&LumoraRunHookedCallbacks)) - afterCall);

    DWORD ignored = 0;
    if (!VirtualProtect(memory, sizeof(HookThunk), PAGE_EXECUTE_READ, &ignored)) {
        VirtualFree(memory, 0, MEM_RELEASE);
        return nullptr;
    }
    FlushCode(base, sizeof(HookThunk));
    return thunk;
}

}  // namespace

bool PlaceCallHook(HostEvent& event) {
    const std::uintptr_t site = event.callSite;
    if (!IsReadable(site, 5)) {
        return false;
    }
    std::uint32_t original = 0;
    if (!DecodeCallTarget(reinterpret_cast<const std::uint8_t*>(site),
                          static_cast<std::uint32_t>(site), original)) {
        return false;
    }
    event.originalTarget = original;
    HookThunk* thunk = BuildThunk(event);
    if (thunk == nullptr) {
        return false;
    }
    std::uint32_t oldProtection = 0;
    if (!MakeWritable(site + 1, 4, oldProtection)) {
        VirtualFree(thunk, 0, MEM_RELEASE);
        return false;
    }
    const std::int32_t displacement =
        CallDisplacement(static_cast<std::uint32_t>(site), AddressOf(thunk));
    std::memcpy(reinterpret_cast<void*>(site + 1), &displacement, sizeof displacement);
    RestoreProtection(site + 1, 4, oldProtection);
    FlushCode(site, 5);
    return true;
}

}  // namespace lumora
