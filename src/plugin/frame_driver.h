#pragma once
// The overlay's one per-frame entry, run by FrameEvent after the game's call
// at 0x53E293 has returned.
#include <cstdint>

#include "base/common.h"
#include "game/host.h"

namespace lumora {

// What the frame driver remembers of the player's target between frames.
// Plain values owning nothing; targets are told apart by address only.
struct TargetTrackerState {
    const Entity* lastTarget = nullptr;  // the target seen on the previous frame
    float prevHealth = 0.0f;             // its health as read then
    bool wasAlive = false;               // prevHealth > 0
    Vec3 headPoint;                      // world point the target's popups start from
    float distanceScale = 1.0f;          // size factor for the target's popups
};

extern TargetTrackerState TargetTracker;

// The host time read on the previous frame that got past the device and
// player checks; 0 until then.
extern std::uint32_t prevTimeMs;

// The frame time in milliseconds from two host clock samples: 16 without a
// usable earlier sample (none yet, a clock that stood still or wrapped), and
// never more than 200.
float FrameTimeMs(std::uint32_t previousMs, std::uint32_t nowMs);

// Once per frame: measures the frame time, lets the vehicle tracker poll,
// follows the player's target and turns its health losses into popups, draws
// its health bar, then runs the popup pass. Does nothing at all without a
// device or a player.
void OnFrame();

}  // namespace lumora
