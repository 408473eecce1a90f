#pragma once
// Damage numbers for vehicles near the camera. The game tells the overlay
// nothing about vehicle damage, so once a frame the tracker walks the game's
// vehicle pool, compares the health of every vehicle in range with what it
// read the frame before, and spawns a vehicle popup for a large enough drop.
// It draws nothing itself: the popup pass draws what it spawns.
#include <cstdint>
#include <vector>

#include "game/host.h"

namespace lumora {

// What the tracker remembers of the vehicle in one pool slot.
struct VehicleHealthEntry {
    const Vehicle* vehicle = nullptr;  // its record; null when nothing is remembered
    float health = 0.0f;               // as read in the last poll that found it in range
};

// The health of every vehicle that the last completed poll found in range,
// one entry per pool slot. The record's address alone tells vehicles apart:
// a new vehicle built in a record freed since the last poll takes over the
// old vehicle's entry. Sized to the largest slot count seen, so it is
// allocated when the pool is first seen or its slot count grows, never per
// vehicle.
struct VehicleHealthTable {
    const Vehicle* firstRecord = nullptr;  // the slot array the entries are indexed by
    std::vector<VehicleHealthEntry> slots;
};
extern VehicleHealthTable LastHealth;

// Per slot of LastHealth, 1 when the current poll found that slot's vehicle
// in range. Each poll clears it before the walk, keeping its storage.
extern std::vector<std::uint8_t> SeenThisFrame;

// Once a frame, before the target is tracked; player is the player's Ped,
// never null. Spawns a vehicle popup for every vehicle in the VehiclePopup
// MaxDist of the camera whose health dropped by at least MinDamage since the
// last poll, and records every such vehicle's health, shown or not. First
// sightings, repairs and smaller drops are recorded silently, so small drops
// never add up. The player's own vehicle is never tracked.
//
// Does nothing, keeping the table as it is, while the VehiclePopup feature is
// off or the pool is missing, has no record or flag array, or no slots.
void PollVehicleDamage(const Ped* player);

}  // namespace lumora
