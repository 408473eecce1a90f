#pragma once
// What must hold after every frame of the soak, whatever the world did: the
// device's state comes back whole, the sprite batch is closed, nothing is
// drawn on a lost device or through objects that let go of their device
// resources, the popup list changes only as the pass and the spawns allow,
// the trackers hold what the game shows, and a warm frame allocates nothing.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "popups/popup_store.h"
#include "soak/soak_world.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora::soak {

// The plug-in's state just before a frame, as the checks compare against it.
struct FrameBefore {
    std::vector<Popup> popups;
    std::vector<VehicleHealthEntry> vehicleTable;
    std::uint32_t prevTimeMs = 0;
    int fontCreations = 0;
    int spriteCreations = 0;
    std::size_t popupCapacity = 0;
    std::size_t d3dxCallCapacity = 0;
    std::size_t deviceCallCapacity = 0;
};

// What the checks carry from frame to frame: the D3DX objects that were told
// of a device loss and not yet of the reset.
struct CheckState {
    std::set<const void*> lostObjects;
};

// What the checks saw of one frame, for the run's figures.
struct FrameFacts {
    bool ran = false;               // got past the device and player checks
    bool warm = false;              // made no font or table and grew no list
    std::size_t spawned = 0;        // popups that are new in the list
    std::size_t allowedSpawns = 0;  // what the frame's damage could have made
    long allocations = 0;
    long textsReplayed = 0;  // laid out once inside the batch, for all their copies
    long glyphDraws = 0;     // sprite draws, replayed or D3DX's own
};

// Takes the snapshot and clears the call logs for the frame.
void BeforeFrame(SoakWorld& world, FrameBefore& before);

// Checks the frame just run; gives an empty string when all holds, else the
// first broken rule and what was seen.
std::string CheckFrame(SoakWorld& world, const FrameBefore& before, long allocations,
                       CheckState& state, FrameFacts& facts);

}  // namespace lumora::soak
