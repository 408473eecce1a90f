#include "platform/call_hook.h"

namespace lumora {

void RunHostEventCallbacks(const HostEvent& event) {
    try {
        for (int i = 0; i < event.callbackCount; ++i) {
            event.callbacks[i]();
        }
    } catch (...) {
        // The rest of this execution's callbacks are skipped; the game goes on.
    }
}

}  // namespace lumora
