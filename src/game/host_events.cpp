#include "game/host_events.h"

#include <cstring>

#include "game/game_facts.h"
#include "platform/os.h"

namespace lumora {

// Plain records: ready before any constructor of ours runs.
HostEvent FrameEvent = {kFrameCallSite, {}, 0, false, 0, 0, {}};
HostEvent PatchEvent = {kPatchCallSite, {}, 0, false, 0, 0, {}};

namespace {

bool HostIsSupportedBuild() {
    if (!IsReadable(kHostBuildWordAddress, sizeof(std::uint32_t))) {
        return false;
    }
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(kHostBuildWordAddress), sizeof word);
    return IsSupportedHostBuildWord(word);
}

}  // namespace

void AddCallbackAfter(HostEvent& event, HostCallback callback) {
    if (event.callbackCount >= kMaxHostCallbacks) {
        return;
    }
    event.callbacks[event.callbackCount++] = callback;
    if (!event.hookAttempted) {
        event.hookAttempted = true;
        // A hook that can't be placed leaves the game's call as it was: the
        // callbacks then never run.
        if (HostIsSupportedBuild()) {
            PlaceCallHook(event);
        }
    }
}

}  // namespace lumora
