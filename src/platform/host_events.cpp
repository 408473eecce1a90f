#include "platform/host_events.h"

#include <cstring>

#include "platform/os.h"

namespace lumora {

// Plain records: ready before any constructor of ours runs.
HostEvent FrameEvent = {0x53E293, {}, 0, false, 0, 0, {}};
HostEvent PatchEvent = {0x748CFB, {}, 0, false, 0, 0, {}};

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

bool IsSupportedHostBuildWord(std::uint32_t word) {
    for (const std::uint32_t known : kHostBuildWords) {
        if (word == known) {
            return true;
        }
    }
    return false;
}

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
