#pragma once
// Gives a test the process-wide state of a freshly loaded plug-in: the
// compiled-in settings, no popups, no target or vehicle tracked, no earlier
// clock sample and no popup fonts (with a fresh FakeD3dx); and leaves it that
// way for the next test.
#include <vector>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "support/fake_d3dx.h"
#include "support/settings_scope.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora::test {

class FreshProcessState {
public:
    FreshProcessState() { Reset(); }
    ~FreshProcessState() { Reset(); }
    FreshProcessState(const FreshProcessState&) = delete;
    FreshProcessState& operator=(const FreshProcessState&) = delete;

    static void Reset() {
        TargetTracker = TargetTrackerState{};
        prevTimeMs = 0;
        // As loaded: only the popup list's reserved room, no vehicle table.
        std::vector<Popup> popups;
        popups.reserve(kPopupListCapacity);
        PopupList.swap(popups);
        LastHealth = VehicleHealthTable{};
        decltype(SeenThisFrame)().swap(SeenThisFrame);
    }

private:
    DefaultSettingsScope settings_;
    FakeD3dxScope d3dx_;
};

}  // namespace lumora::test
