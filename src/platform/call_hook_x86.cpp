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

#include "platform/call_hook.h"
#include "platform/code_patch.h"
#include "platform/os.h"

namespace lumora {

extern "C" void __cdecl LumoraRunHookedCallbacks(const HostEvent* event) {
    RunHostEventCallbacks(*event);
}

namespace {

// The immediates the thunk encodes. Each goes into a field of one byte that
// the processor sign-extends (imm8 and disp8), so each is checked to fit.
constexpr int kPushBytes = 4;           // one push or pop of a 32-bit register
constexpr int kFpuSaveAreaBytes = 108;  // fnsave/frstor image in 32-bit protected mode
// Stack offsets once eax and then edx are pushed at entry, or edx on top of
// eax after the routine: [esp+8] is the game's return address at entry,
// [esp+4] the slot of the kept eax afterwards.
constexpr int kGameReturnAtEntry = 2 * kPushBytes;
constexpr int kKeptEaxSlot = kPushBytes;

constexpr bool FitsSignedImm8(std::ptrdiff_t value) { return value >= -128 && value <= 127; }

static_assert(kMaxHookNesting > 0 && FitsSignedImm8(kMaxHookNesting),
              "cmp eax, imm8 takes the nesting bound sign-extended");
static_assert(sizeof(HostEvent::returnAddresses) == kMaxHookNesting * sizeof(std::uint32_t),
              "the return-address stack holds one word per tracked level: the SIB scale is 4");
static_assert(FitsSignedImm8(kFpuSaveAreaBytes), "sub/add esp, imm8 reserve the FPU save area");
static_assert(FitsSignedImm8(kPushBytes) && FitsSignedImm8(kGameReturnAtEntry) &&
              FitsSignedImm8(kKeptEaxSlot));
static_assert(sizeof(void*) == sizeof(std::uint32_t),
              "the event's cells and the thunk's own addresses go into 32-bit fields");

#pragma pack(push, 1)
struct HookThunk {
    // Entry: [esp] = the game's return address, the routine's arguments above it.
    std::uint8_t pushEax = 0x50;      // push eax
    std::uint8_t loadNesting = 0xA1;  // mov eax, [nesting]
    std::uint32_t nesting1 = 0;
    std::uint8_t cmpNesting[3] = {0x83, 0xF8, kMaxHookNesting};  // cmp eax, kMaxHookNesting
    std::uint8_t jaeTooDeep = 0x73;                              // jae tooDeep
    std::uint8_t tooDeepRel8 = 0;
    std::uint8_t pushEdx = 0x52;                                          // push edx
    std::uint8_t loadReturn[4] = {0x8B, 0x54, 0x24, kGameReturnAtEntry};  // mov edx, [esp+8]
    std::uint8_t storeReturn[3] = {0x89, 0x14, 0x85};  // mov [returns+eax*4], edx
    std::uint32_t returns1 = 0;
    std::uint8_t incNesting[2] = {0xFF, 0x05};  // inc dword [nesting]
    std::uint32_t nesting2 = 0;
    std::uint8_t popEdx = 0x5A;                             // pop edx
    std::uint8_t popEax = 0x58;                             // pop eax
    std::uint8_t dropReturn[3] = {0x83, 0xC4, kPushBytes};  // add esp, 4
    std::uint8_t callRoutine[2] = {0xFF, 0x15};             // call [originalTarget]
    std::uint32_t original1 = 0;
    // Back from the routine.
    std::uint8_t keepEax = 0x50;                                   // push eax
    std::uint8_t keepEdx = 0x52;                                   // push edx
    std::uint8_t reserveFpu[3] = {0x83, 0xEC, kFpuSaveAreaBytes};  // sub esp, 108
    std::uint8_t saveFpu[3] = {0xDD, 0x34, 0x24};                  // fnsave [esp]
    std::uint8_t pushEvent = 0x68;                                 // push event
    std::uint32_t event = 0;
    CallRel32 callCallbacks = {kCallRel32Opcode, 0};               // call LumoraRunHookedCallbacks
    std::uint8_t popEvent[3] = {0x83, 0xC4, kPushBytes};           // add esp, 4
    std::uint8_t restoreFpu[3] = {0xDD, 0x24, 0x24};               // frstor [esp]
    std::uint8_t releaseFpu[3] = {0x83, 0xC4, kFpuSaveAreaBytes};  // add esp, 108
    std::uint8_t decNesting[2] = {0xFF, 0x0D};                     // dec dword [nesting]
    std::uint32_t nesting3 = 0;
    std::uint8_t loadNesting2 = 0xA1;  // mov eax, [nesting]
    std::uint32_t nesting4 = 0;
    std::uint8_t loadSavedReturn[3] = {0x8B, 0x04, 0x85};  // mov eax, [returns+eax*4]
    std::uint32_t returns2 = 0;
    std::uint8_t swapReturn[4] = {0x87, 0x44, 0x24, kKeptEaxSlot};  // xchg eax, [esp+4]
    std::uint8_t restoreEdx = 0x5A;                                 // pop edx
    std::uint8_t returnToGame = 0xC3;                               // ret
    // tooDeep:
    std::uint8_t restoreEax = 0x58;              // pop eax
    std::uint8_t jumpRoutine[2] = {0xFF, 0x25};  // jmp [originalTarget]
    std::uint32_t original2 = 0;
};
#pragma pack(pop)

static_assert(alignof(HookThunk) == 1, "no padding between the instructions");

// The short jump's rel8 counts from the end of the jae, which its rel8 ends.
constexpr std::ptrdiff_t kTooDeepRel8 =
    static_cast<std::ptrdiff_t>(offsetof(HookThunk, restoreEax)) -
    static_cast<std::ptrdiff_t>(offsetof(HookThunk, pushEdx));
static_assert(offsetof(HookThunk, pushEdx) == offsetof(HookThunk, tooDeepRel8) + 1);
static_assert(offsetof(HookThunk, tooDeepRel8) == offsetof(HookThunk, jaeTooDeep) + 1);
static_assert(kTooDeepRel8 > 0 && FitsSignedImm8(kTooDeepRel8),
              "jae rel8 reaches the tooDeep path forwards");
// Nothing sits between the callbacks' call and the instruction it returns to.
static_assert(offsetof(HookThunk, popEvent) ==
              offsetof(HookThunk, callCallbacks) + sizeof(CallRel32));

std::uint32_t AddressOf(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

HookThunk* BuildThunk(HostEvent& event) {
    void* memory =
        VirtualAlloc(nullptr, sizeof(HookThunk), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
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
    thunk->tooDeepRel8 = static_cast<std::uint8_t>(kTooDeepRel8);
    thunk->callCallbacks =
        EncodeCall(base + offsetof(HookThunk, callCallbacks),
                   AddressOf(reinterpret_cast<const void*>(&LumoraRunHookedCallbacks)));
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
    if (!IsReadable(site, sizeof(CallRel32))) {
        return false;
    }
    CallRel32 found = {};
    std::memcpy(&found, reinterpret_cast<const void*>(site), sizeof found);
    std::uint32_t original = 0;
    if (!DecodeCall(found, static_cast<std::uint32_t>(site), original)) {
        return false;
    }
    event.originalTarget = original;
    HookThunk* thunk = BuildThunk(event);
    if (thunk == nullptr) {
        return false;
    }
    // Rewritten only while it is still the call decoded above.
    const CallRel32 hooked = EncodeCall(static_cast<std::uint32_t>(site), AddressOf(thunk));
    if (!PatchCode(site, &hooked, sizeof hooked, &found)) {
        VirtualFree(thunk, 0, MEM_RELEASE);
        return false;
    }
    return true;
}

}  // namespace lumora
