#pragma once
// Damage numbers for vehicles near the camera. The game tells the overlay
// nothing about vehicle damage, so once a frame the tracker walks the game's
// vehicle pool, compares the health of every vehicle in range with what it
// read the frame before, and spawns a vehicle popup for a large enough drop.
// It draws nothing itself: the popup pass draws what it spawns.
#include <unordered_map>
#include <vector>

#include "core/host.h"

namespace lumora {

// The health of every vehicle that the last completed poll found in range,
// keyed by the address of its record in the pool. The address alone tells
// vehicles apart: a new vehicle built in a record freed since the last poll
// takes over the old vehicle's entry.
extern std::unordered_map<const Vehicle*, float> LastHealth;

// The vehicles found in range during the current poll. Each poll empties it
// and keeps its storage, so a steady scene allocates nothing for it.
extern std::vector<const Vehicle*> SeenThisFrame;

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
