// Hooks are x86 machine code for the 32-bit game; the native build, which
// only runs tests, never places one.
#include "platform/call_hook.h"

namespace lumora {

bool PlaceCallHook(HostEvent&) { return false; }

}  // namespace lumora
