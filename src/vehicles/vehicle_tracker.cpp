#include "vehicles/vehicle_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/common.h"
#include "base/static_init.h"
#include "popups/popup_store.h"
#include "screen/projection.h"
#include "settings/settings.h"

namespace lumora {

LUMORA_STATIC_INIT(kInitVehicleHealthTable) VehicleHealthTable LastHealth;
// Constant-initialised: empty, and owning no storage until the first poll.
constinit std::vector<std::uint8_t> SeenThisFrame;

namespace {

// A vehicle's popup starts this far above its position.
constexpr float kPopupLift = 1.6f;
// Vehicle popups shrink with the distance down to this, and never grow.
constexpr float kMinVehicleScale = 0.35f;
constexpr float kMaxVehicleScale = 1.0f;

// The record in slot i: records lie kVehicleRecordStride bytes apart from the
// first. Computed on addresses, in the unsigned arithmetic of the pointer
// width, so no slot number can make it overflow.
const Vehicle* SlotVehicle(const Vehicle* first, std::int32_t slot) {
    const auto base = reinterpret_cast<std::uintptr_t>(first);
    const auto offset = static_cast<std::uintptr_t>(slot) * kVehicleRecordStride;
    return reinterpret_cast<const Vehicle*>(base + offset);
}

// Strictly inside the screen area, unlike the bar's points.
bool OnPopupScreen(float x, float y) {
    return x > 0.0f && x < kMaxScreenCoord && y > 0.0f && y < kMaxScreenCoord;
}

// Shows a drop of amount for a vehicle at pos, distSq from the camera. A
// point that doesn't project, or projects off the screen, shows nothing.
void SpawnDropPopup(float amount, const Vec3& pos, float distSq) {
    const Vec3 point{pos.x, pos.y, pos.z + kPopupLift};
    float x = 0.0f;
    float y = 0.0f;
    if (!WorldToScreen(point, x, y) || !OnPopupScreen(x, y)) {
        return;
    }
    // The vehicle's own distance, not the raised point's, by the vehicles' MaxDist.
    const float distance = std::sqrt(distSq);
    const float scale = PopupDistanceScale(distance, VehiclePopupSettings.MaxDist, kMinVehicleScale,
                                           kMaxVehicleScale);
    SpawnPopup(amount, x, y, scale, false, true);
}

// The pool's records moved: every entry follows its address to the slot that
// now holds it. All entries move by the same number of slots; one whose
// address is no slot of the new array can't be found by this poll, and the
// sweep would forget it, so it is dropped here.
void RebaseTable(const Vehicle* first) {
    std::vector<VehicleHealthEntry>& slots = LastHealth.slots;
    const auto oldBase = reinterpret_cast<std::uintptr_t>(LastHealth.firstRecord);
    const auto newBase = reinterpret_cast<std::uintptr_t>(first);
    LastHealth.firstRecord = first;
    const std::uintptr_t distance = oldBase > newBase ? oldBase - newBase : newBase - oldBase;
    const std::uintptr_t shift = distance / kVehicleRecordStride;
    if (distance % kVehicleRecordStride != 0 || shift >= slots.size()) {
        std::fill(slots.begin(), slots.end(), VehicleHealthEntry{});
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(shift);
    if (oldBase > newBase) {
        std::move_backward(slots.begin(), slots.end() - n, slots.end());
        std::fill(slots.begin(), slots.begin() + n, VehicleHealthEntry{});
    } else {
        std::move(slots.begin() + n, slots.end(), slots.begin());
        std::fill(slots.end() - n, slots.end(), VehicleHealthEntry{});
    }
}

// Readies both tables for a walk of count slots from first: grown to the
// slot count if it is the largest yet, indexed by first, nothing seen yet.
void PrepareTables(const Vehicle* first, std::int32_t count) {
    const auto slotCount = static_cast<std::size_t>(count);
    if (LastHealth.slots.size() < slotCount) {
        // Both grow, or neither: the walk indexes both by slot. Room for both
        // is made before either grows, so an allocation that fails (and the
        // event guard swallows) leaves them the same size.
        LastHealth.slots.reserve(slotCount);
        SeenThisFrame.reserve(slotCount);
        LastHealth.slots.resize(slotCount);
        SeenThisFrame.resize(slotCount);
    }
    if (LastHealth.firstRecord != first) {
        RebaseTable(first);
    }
    std::fill(SeenThisFrame.begin(), SeenThisFrame.end(), std::uint8_t{0});
}

// Forgets every vehicle the walk didn't find in range: those whose slot is
// empty now, the player's own vehicle, and records past the slot count.
void SweepUnseen() {
    for (std::size_t i = 0; i < LastHealth.slots.size(); ++i) {
        if (SeenThisFrame[i] == 0) {
            LastHealth.slots[i] = VehicleHealthEntry{};
        }
    }
}

}  // namespace

void PollVehicleDamage(const Ped* player) {
    const VehiclePopupConfig& s = VehiclePopupSettings;
    if (!s.Enabled) {
        return;
    }
    const VehiclePool* pool = GetVehiclePool();
    if (pool == nullptr) {
        return;
    }
    const Vehicle* first = PoolFirstVehicle(pool);
    const std::uint8_t* flags = PoolSlotFlags(pool);
    const std::int32_t count = PoolSlotCount(pool);
    // A pool without flags can't say which slots are in use: it is treated
    // like one without records.
    if (first == nullptr || flags == nullptr || count <= 0) {
        return;
    }
    const Vehicle* playerVehicle = PedVehicle(player);
    const Vec3 camera = GetEntityPosition(GetCameraObject());
    const float rangeSq = s.MaxDist * s.MaxDist;

    PrepareTables(first, count);
    for (std::int32_t i = 0; i < count; ++i) {
        if ((flags[i] & kPoolSlotEmptyBit) != 0) {
            continue;
        }
        const Vehicle* vehicle = SlotVehicle(first, i);
        if (vehicle == nullptr || vehicle == playerVehicle) {
            continue;
        }
        VehicleHealthEntry& entry = LastHealth.slots[static_cast<std::size_t>(i)];
        const Vec3 pos = GetEntityPosition(vehicle);
        const float distSq = DistanceSquared(pos, camera);
        // A NaN distance compares false and counts as in range; its popup
        // point can't land on the screen, so it only ever records health.
        if (distSq > rangeSq) {
            entry = VehicleHealthEntry{};
            continue;
        }
        SeenThisFrame[static_cast<std::size_t>(i)] = 1;
        const float health = VehicleHealth(vehicle);
        // The table is indexed by this array, so a remembered entry here is
        // this very record.
        if (entry.vehicle != vehicle) {
            entry = VehicleHealthEntry{vehicle, health};  // a first sighting shows nothing
            continue;
        }
        // A NaN on either side compares false: nothing is shown, and the new
        // health is the reference all the same.
        const float last = entry.health;
        if (last > health && last - health >= s.MinDamage) {
            SpawnDropPopup(last - health, pos, distSq);
        }
        entry.health = health;
    }
    SweepUnseen();
}

}  // namespace lumora
