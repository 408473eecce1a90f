#pragma once
// A hook on one call instruction in the game's code. Once placed, every time
// the game executes the call, the called routine runs as before and then the
// hook's callbacks run, in the order they were added, on the calling thread.
// Which calls are hooked, and when, is the game layer's (game/host_events.h);
// this seam writes the machine code.
#include <cstdint>

namespace lumora {

using HostCallback = void (*)();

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

// Runs the event's callbacks in order. A callback that throws is cut short
// there: an exception must never unwind into the game's code.
void RunHostEventCallbacks(const HostEvent& event);

// Rewrites the call at event.callSite to go through a hook that runs the
// event's callbacks. Implemented per platform; false when no hook was placed.
bool PlaceCallHook(HostEvent& event);

}  // namespace lumora
