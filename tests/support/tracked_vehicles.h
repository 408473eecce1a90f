#pragma once
// The vehicle tracker's table as a map from record to health, for comparing
// whole tables and reading single entries.
#include <map>

#include "vehicles/vehicle_tracker.h"

namespace lumora::test {

inline std::map<const Vehicle*, float> TrackedVehicles() {
    std::map<const Vehicle*, float> tracked;
    for (const VehicleHealthEntry& entry : LastHealth.slots) {
        if (entry.vehicle != nullptr) {
            tracked.emplace(entry.vehicle, entry.health);
        }
    }
    return tracked;
}

}  // namespace lumora::test
