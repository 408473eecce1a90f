#include "support/busy_fight.h"

namespace lumora::test {

BusyFight::BusyFight(FakeHost& host, Ped* player) : host_(host), player_(player) {
    for (int i = 0; i < 3; ++i) {
        peds_.push_back(host_.AddPed({8.0f + static_cast<float>(i), 0.0f, 0.0f}, 300.0f));
    }
    host_.AddVehiclePool(kSlots);
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        PlaceVehicle(slot, slot < 16);
        host_.SetVehicleHealth(host_.PoolVehicle(slot), 1000.0f);
    }
}

void BusyFight::PlaceVehicle(std::int32_t slot, bool inRange) {
    const float distance = inRange ? 5.0f + static_cast<float>(slot) : 100.0f;
    host_.SetPosition(host_.PoolVehicle(slot), {0.0f, distance, 0.0f});
}

void BusyFight::Step(int frame) {
    // One hit on the target every frame; a switch every 50 frames, and a
    // dead target is revived and swapped for the next.
    Ped* target = peds_[current_];
    if (frame % 50 == 0 || !(PedHealth(target) > 0.0f)) {
        if (!(PedHealth(target) > 0.0f)) {
            ++kills_;
            host_.SetHealth(target, 300.0f);
        }
        current_ = (current_ + 1) % peds_.size();
        target = peds_[current_];
    }
    host_.SetTarget(player_, target);
    host_.SetHealth(target, PedHealth(target) - 2.5f - static_cast<float>(frame % 4));

    // Vehicles in range lose health in turn, one or two a frame.
    for (const int slot : {frame % 16, frame % 3 == 0 ? (frame + 8) % 16 : -1}) {
        if (slot >= 0) {
            Vehicle* hit = host_.PoolVehicle(slot);
            host_.SetVehicleHealth(hit, VehicleHealth(hit) - 3.0f);
        }
    }
    // Slots empty and fill, vehicles leave the range and come back.
    host_.SetSlotEmpty(16 + frame % 8, frame % 3 == 0);
    PlaceVehicle(frame % 11, frame % 5 != 0);
}

}  // namespace lumora::test
