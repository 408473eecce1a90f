// Every hostile number in every place the frame reads one from the game, under
// the sanitizers: a NaN or an out-of-range float turned into an integer, or any
// other undefined behaviour on the way, stops the test. The fake projection
// passes whatever it is given on to the screen point, as the game's own
// routine would for a point it doesn't test, so the values reach the bar, the
// popups' motion and the text transform.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "support/fake_d3dx.h"
#include "support/fake_host.h"
#include "support/frame_world.h"

namespace lumora {
namespace {

using test::FakeHost;

constexpr float kHostileValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    1e30f,
    -1e30f,
    -50.0f,
};

// The frame tests' world, its target aimed at and with armour, and two
// vehicles in range.
class HostileValueTest : public testing::Test, protected test::FrameWorld {
protected:
    HostileValueTest() : FrameWorld(100.0f, 50.0f) {
        Aim(target);
        host.AddVehiclePool(2);
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            host.SetPosition(host.PoolVehicle(slot), {5.0f, 3.0f * slot, 0.0f});
            host.SetVehicleHealth(host.PoolVehicle(slot), 1000.0f);
        }
    }

    void Frame() {
        NextClock();
        OnFrame();
    }

    // A hit on the target and on each vehicle, then a frame.
    void HitsAndFrame() {
        health_ -= 10.0f;
        host.SetHealth(target, health_);
        for (std::int32_t slot = 0; slot < 2; ++slot) {
            vehicleHealth_ -= 25.0f;
            host.SetVehicleHealth(host.PoolVehicle(slot), vehicleHealth_);
        }
        Frame();
    }

    float health_ = 100.0f;
    float vehicleHealth_ = 1000.0f;
};

struct HostilePlace {
    const char* name;
    // Puts the value in its place; a value of 0 puts back a sane one.
    void (*put)(FakeHost& host, Ped* target, float value);
};

void PrintTo(const HostilePlace& c, std::ostream* os) { *os << c.name; }

class HostilePlaces : public HostileValueTest, public testing::WithParamInterface<HostilePlace> {};

TEST_P(HostilePlaces, EachValueFlowsThroughWholeFramesAndTheOverlayRecovers) {
    HitsAndFrame();  // popups alive from here on
    for (const float value : kHostileValues) {
        SCOPED_TRACE(std::to_string(value));
        GetParam().put(host, target, value);
        Frame();
        HitsAndFrame();
        GetParam().put(host, target, 0.0f);
        host.SetHealth(target, health_ = 100.0f);
        Frame();
        HitsAndFrame();
        EXPECT_EQ(device.LiveStateBlocks(), 0);
    }
    // Sane again: the last hit of 10 is among the popups.
    ASSERT_FALSE(PopupList.empty());
    EXPECT_EQ(PopupList.back().amount, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePlaces,
    testing::Values(
        HostilePlace{"TargetX",
                     [](FakeHost& h, Ped* t, float v) {
                         h.SetPosition(t, {v == 0 ? 10 : v, 0, 0});
                     }},
        HostilePlace{"TargetZ",
                     [](FakeHost& h, Ped* t, float v) {
                         h.SetPosition(t, {10, 0, v});
                     }},
        HostilePlace{"TargetHealth",
                     [](FakeHost& h, Ped* t, float v) { h.SetHealth(t, v == 0 ? 100 : v); }},
        HostilePlace{"TargetArmour", [](FakeHost& h, Ped* t, float v) { h.SetArmour(t, v); }},
        HostilePlace{"Camera",
                     [](FakeHost& h, Ped*, float v) {
                         h.SetCameraPosition({v, v, v});
                     }},
        HostilePlace{"CameraOnTheTarget",
                     [](FakeHost& h, Ped*, float v) {
                         h.SetCameraPosition(v == 0 ? Vec3{} : Vec3{10, 0, 0});
                     }},
        HostilePlace{"VehiclePosition",
                     [](FakeHost& h, Ped*, float v) {
                         h.SetPosition(h.PoolVehicle(0), {v == 0 ? 5 : v, v, v});
                     }},
        HostilePlace{"VehicleHealth",
                     [](FakeHost& h, Ped*, float v) {
                         h.SetVehicleHealth(h.PoolVehicle(1), v == 0 ? 1000 : v);
                     }},
        HostilePlace{"ProjectedPoint",
                     [](FakeHost& h, Ped*, float v) {
                         h.projection.originX = v == 0 ? 400 : v;
                         h.projection.originY = v == 0 ? 300 : -v;
                     }},
        HostilePlace{
            "ProjectionScale",
            [](FakeHost& h, Ped*, float v) { h.projection.pixelsPerMetre = v == 0 ? 10 : v; }},
        HostilePlace{"TargetIsThePlayer",
                     [](FakeHost& h, Ped* t, float v) {
                         Ped* player = h.AddPed({0, 0, 0}, v);
                         h.SetPlayer(player);
                         h.SetTarget(player, v == 0 ? static_cast<const Entity*>(t) : player);
                     }}),
    [](const testing::TestParamInfo<HostilePlace>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora
