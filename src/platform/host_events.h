#pragma once
// Our own host events: a callback list attached to one call instruction in
// the game's code. The first callback added places a hook on that call; from
// then on, every time the game executes it, the called routine runs as before
// and then the callbacks run, in the order they were added, on the calling
// thread.
//
// Hooks are placed only in the game the addresses belong to: GTA-SA 1.0, told
// by the word at 0x401000. In any other process nothing is patched and the
// callbacks never run.
#include <cstdint>

namespace lumora {

using HostCallback = void (*)();

inline constexpr std::uintptr_t kHostBuildWordAddress = 0x401000;
inline constexpr std::uint32_t kHostBuildWords[] = {0x53EC8B55, 0x16197BE9};
inline constexpr int kMaxHostCallbacks = 8;
// Nested executions of one hooked call the hook keeps track of; deeper ones
// still run the routine, without callbacks.
inline constexpr int kMaxHookNesting = 16;

struct HostEvent {
    std::uintptr_t callSite;  // address of the E8 call instruction
    HostCallback callbacks[kMaxHostCallbacks];
    int callbackCount;
    bool hookAttempted;
    // Used by the hook's machine code; see call_hook_x86.cpp.
    std::uint32_t originalTarget;
    std::uint32_t nesting;
    std::uint32_t returnAddresses[kMaxHookNesting];
};

extern HostEvent FrameEvent;  // the call at 0x53E293, once per rendered frame
extern HostEvent PatchEvent;  // the call at 0x748CFB

// Adds callback to run after the hooked call; places the hook with the first one.
void AddCallbackAfter(HostEvent& event, HostCallback callback);

// Runs the event's callbacks in order. A callback that throws is cut short
// there: an exception must never unwind into the game's code.
void RunHostEventCallbacks(const HostEvent& event);

// True for the words at 0x401000 of the two builds of GTA-SA 1.0.
bool IsSupportedHostBuildWord(std::uint32_t word);

// Rewrites the call at event.callSite to go through a hook that runs the
// event's callbacks. Implemented per platform; false when no hook was placed.
bool PlaceCallHook(HostEvent& event);

}  // namespace lumora
