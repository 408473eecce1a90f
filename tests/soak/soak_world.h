#pragma once
// A seeded random game for the soak: pedestrians that the player targets,
// hurts, kills and revives; a vehicle pool whose vehicles come and go, move in
// and out of range and take damage; a device that gets lost, waits for its
// reset and is sometimes replaced; a clock that stalls, hitches and wraps;
// and settings profiles at their bounds, switched now and then. The world
// writes the game's memory through a FakeHost and keeps its own copy of what
// it wrote, so the checks can say what the plug-in should have seen. Now and
// then the game starts again with the plug-in freshly loaded.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "base/common.h"
#include "game/host.h"
#include "support/fake_d3dx.h"
#include "support/fake_host.h"
#include "support/recording_device.h"

namespace lumora::soak {

inline constexpr std::int32_t kPoolSlots = test::kGamePoolSlots;
inline constexpr int kPeds = 6;
// Room for the D3DX calls of a few hundred popups with the thickest outline.
inline constexpr std::size_t kReservedD3dxCalls = std::size_t{1} << 16;

struct SlotState {
    bool empty = true;
    Vec3 position;
    float health = 0.0f;
};

// What the world did to the game in the current frame.
struct FrameSetup {
    bool devicePresent = true;
    bool playerPresent = true;
    HRESULT level = D3D_OK;  // what the current device answers
    bool poolUsable = true;  // the pool, its arrays and a positive slot count
    bool restarted = false;  // the plug-in's state is as freshly loaded
};

struct SoakWorld {
    SoakWorld(std::uint32_t seed);
    SoakWorld(const SoakWorld&) = delete;
    SoakWorld& operator=(const SoakWorld&) = delete;

    std::mt19937 random;
    test::FakeHost host;
    std::array<test::RecordingDevice, 2> devices;
    int currentDevice = 0;

    Ped* player = nullptr;
    std::array<Ped*, kPeds> peds{};
    const Entity* target = nullptr;
    Vec3 camera;
    std::uint32_t clockMs = 1000;

    std::array<SlotState, kPoolSlots> slots{};
    std::int32_t slotCount = kPoolSlots;
    const Vehicle* playerVehicle = nullptr;

    // Device loss: the answer in force and the frames it still lasts.
    HRESULT level = D3D_OK;
    int levelFrames = 0;
    int fontFailureFrames = 0;

    int profile = 0;
    int profileFrames = 0;
    test::FakeGlyphs glyphs = test::FakeGlyphs::kLikeD3dx;  // how the profile's fonts draw
    std::vector<int> profileRound;  // the profiles still to come in this round

    FrameSetup frame;

    // What happened so far.
    long deviceLossCycles = 0;
    long deviceSwaps = 0;
    long profileSwitches = 0;
    long kills = 0;
    long restarts = 0;
};

// The settings profiles, by number; ProfileName(n) names one.
int ProfileCount();
const char* ProfileName(int profile);

// Changes the game for the next frame.
void StepWorld(SoakWorld& world);

test::RecordingDevice& CurrentDevice(SoakWorld& world);
test::RecordingDevice& OtherDevice(SoakWorld& world);

}  // namespace lumora::soak
