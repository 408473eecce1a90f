#pragma once
// Everything that changes in a busy fight at once, in the fake game, one step
// per frame: a hit on the target every frame, target switches, kills and
// revivals, about 150 popups alive, vehicles taking damage in turn, pool
// slots emptying and filling, vehicles leaving the range and coming back.
// Shared by the allocation test and the benchmarks.
#include <cstdint>
#include <vector>

#include "game/host.h"
#include "support/fake_host.h"

namespace lumora::test {

class BusyFight {
public:
    // Adds three pedestrians and a pool of kSlots vehicles, 16 of them in
    // range, around the camera at the origin; player is the one aiming.
    BusyFight(FakeHost& host, Ped* player);

    // Changes the world for frame (1, 2, ...): the frame driver sees it in
    // the next OnFrame.
    void Step(int frame);

    int Kills() const { return kills_; }

    static constexpr std::int32_t kSlots = 24;

private:
    void PlaceVehicle(std::int32_t slot, bool inRange);

    FakeHost& host_;
    Ped* player_;
    std::vector<Ped*> peds_;
    std::size_t current_ = 0;
    int kills_ = 0;
};

}  // namespace lumora::test
