#pragma once
// The game's two events: a callback list on each of the call sites the
// plug-in hooks. The first callback added places the hook (platform/
// call_hook.h); from then on the callbacks run after every execution of the
// call.
//
// Hooks are placed only in the game the addresses belong to: GTA-SA 1.0, told
// by the word at 0x401000. In any other process nothing is patched and the
// callbacks never run.
#include <cstdint>

#include "platform/call_hook.h"

namespace lumora {

extern HostEvent FrameEvent;  // the call at 0x53E293, once per rendered frame
extern HostEvent PatchEvent;  // the call at 0x748CFB

// Adds callback to run after the hooked call; places the hook with the first one.
void AddCallbackAfter(HostEvent& event, HostCallback callback);

}  // namespace lumora
