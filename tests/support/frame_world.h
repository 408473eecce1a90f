#pragma once
// The game as the frame tests meet it: a freshly loaded plug-in, a device,
// the player and the camera at the origin, and one pedestrian 10 m away
// along x, not yet aimed at. A test fixture derives from it and adds what
// its tests need.
#include <cstdint>

#include "base/common.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora::test {

class FrameWorld {
public:
    explicit FrameWorld(float targetHealth = 100.0f, float targetArmour = 0.0f) {
        host.SetDevice(&device);
        host.SetCameraPosition({0.0f, 0.0f, 0.0f});
        player = host.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
        host.SetPlayer(player);
        target = host.AddPed({10.0f, 0.0f, 0.0f}, targetHealth, targetArmour);
    }

    void Aim(const Entity* entity) { host.SetTarget(player, entity); }

    // The game's clock, one frame (16 ms) on.
    void NextClock() {
        clockMs += 16;
        host.SetClock(clockMs);
    }

    FreshProcessState state;
    FakeHost host;
    RecordingDevice device;
    Ped* player = nullptr;
    Ped* target = nullptr;
    std::uint32_t clockMs = 1000;
};

}  // namespace lumora::test
