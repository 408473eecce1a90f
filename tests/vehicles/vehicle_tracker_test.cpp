/*
 * Drives the vehicle damage poll against a fake game and checks what it leaves behind: the table
 * of last known healths, the popups and the points sent to projection. A test puts vehicles into
 * pool slots, polls once to record a baseline, changes the fake game, polls again and compares.
 * Settings, table and popup list are process-wide, so tests set them directly and the fixture
 * starts from fresh state. Parameterized suites cover thresholds, unusable pools, scaling and
 * screen bounds; a random walk compares the tracker with a simple model, and the last tests go
 * through OnFrame instead of calling the poll.
 */
#include "vehicles/vehicle_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "settings/settings.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "support/recording_device.h"
#include "support/tracked_vehicles.h"

namespace lumora {
namespace {

using test::FakeHost;
using test::FreshProcessState;

// NaN equals nothing, itself included, so a recorded NaN has to be checked with isnan rather than
// EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kSlots = 8;

// Returns the table by value, so a result kept before a poll is a snapshot to compare with
// afterwards. Being a map, it compares by content, whatever order the vehicles were met in.
std::map<const Vehicle*, float> Table() { return test::TrackedVehicles(); }

// The game with a pool of kSlots empty slots, the camera at the origin and
// the player on foot there, with the default settings (MaxDist 40, MinDamage 1).
class VehicleTrackerTest : public testing::Test {
protected:
    // Every slot starts empty, so a test's table holds only vehicles it placed itself.
    VehicleTrackerTest() {
        host_.SetCameraPosition({0.0f, 0.0f, 0.0f});
        player_ = host_.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
        host_.SetPlayer(player_);
        host_.AddVehiclePool(kSlots);
        for (std::int32_t slot = 0; slot < kSlots; ++slot) {
            host_.SetSlotEmpty(slot, true);
        }
    }

    // Puts a vehicle in the slot, or moves it and sets its health.
    Vehicle* Place(std::int32_t slot, const Vec3& position, float health) {
        // A slot's record exists even while the slot is empty, and it keeps its address. Placing
        // into the same slot twice therefore gives the same Vehicle pointer, which the tests on
        // reused records depend on.
        Vehicle* vehicle = host_.PoolVehicle(slot);
        host_.SetSlotEmpty(slot, false);
        host_.SetPosition(vehicle, position);
        host_.SetVehicleHealth(vehicle, health);
        return vehicle;
    }

    // Clears the projected points first, so that ProjectedCount afterwards speaks of this one poll
    // and not of the earlier ones.
    void Poll() {
        host_.ClearProjected();
        PollVehicleDamage(player_);
    }

    // Polls once per health, with the vehicle in slot 0 at position.
    void RunHealths(const Vec3& position, const std::vector<float>& healths) {
        // For an untracked vehicle the first health is just the baseline: 1000 then 900 gives one
        // popup of 100. When the vehicle is already in the table, the first health is compared
        // with the recorded one, so a second call carries on from the first.
        for (float health : healths) {
            Place(0, position, health);
            Poll();
        }
    }

    // The amounts in the list's own order. They are compared exactly, so the tests use healths
    // whose differences are exact in floats.
    std::vector<float> PopupAmounts() const {
        std::vector<float> amounts;
        for (const Popup& popup : PopupList) {
            amounts.push_back(popup.amount);
        }
        return amounts;
    }

    // Declared before the host, so the fresh process state is set up before the fake game exists
    // and outlives it. Keep this order.
    FreshProcessState state_;
    FakeHost host_;
    Ped* player_ = nullptr;
};

struct DropCase {
    const char* name;
    float minDamage;
    std::vector<float> healths;  // the vehicle's health, one poll each
    std::vector<float> popups;   // the amounts shown
};

// GoogleTest finds this overload by the parameter's type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class VehicleDropTest : public VehicleTrackerTest, public testing::WithParamInterface<DropCase> {};

// Two things are checked apart from each other: which drops were shown, and that the last health
// was recorded whether or not its poll showed anything.
TEST_P(VehicleDropTest, ShowsDropsOfAtLeastMinDamageAndRecordsEveryHealth) {
    const DropCase& c = GetParam();
    VehiclePopupSettings.MinDamage = c.minDamage;
    RunHealths({0.0f, 10.0f, 0.0f}, c.healths);
    EXPECT_EQ(PopupAmounts(), c.popups);
    for (const Popup& popup : PopupList) {
        EXPECT_TRUE(popup.vehicle);
        EXPECT_EQ(popup.color, VehiclePopupSettings.Color);
    }
    // The vehicle stays in slot 0 throughout, so there must be exactly one entry; the ASSERT also
    // guards the begin() below.
    ASSERT_EQ(Table().size(), 1u);
    const float recorded = Table().begin()->second;
    if (std::isnan(c.healths.back())) {
        EXPECT_TRUE(std::isnan(recorded));
    } else {
        EXPECT_EQ(recorded, c.healths.back());
    }
}

// A drop is measured from the previous poll, not from the last popup. In SmallDropsNeverAddUp the
// health falls by 2.5 in all, but in steps of 0.5, each below 1, so nothing shows. With MinDamage
// 5, 100 to 96 is 4 and stays silent, while 96 to 91 is 5 and shows. The repair from 500 to 800
// must be recorded, or the fall to 700 would not show as 100. A NaN spoils the difference on both
// sides of it, so the first popup after one is 900 to 850.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleDropTest,
    testing::Values(
        DropCase{"FirstSightingShowsNothing", 1.0f, {1000.0f}, {}},
        DropCase{"Drop", 1.0f, {1000.0f, 900.0f}, {100.0f}},
        DropCase{"ExactlyMinDamage", 1.0f, {1000.0f, 999.0f}, {1.0f}},
        DropCase{"RepairIsRecordedSilently", 1.0f, {500.0f, 800.0f, 700.0f}, {100.0f}},
        DropCase{
            "SmallDropsNeverAddUp", 1.0f, {1000.0f, 999.5f, 999.0f, 998.5f, 998.0f, 997.5f}, {}},
        DropCase{"LargerMinDamage", 5.0f, {100.0f, 96.0f, 91.0f}, {5.0f}},
        DropCase{"WreckedIsTrackedLikeAnyOther", 1.0f, {100.0f, -50.0f}, {150.0f}},
        DropCase{"NaNHealthShowsNothing", 1.0f, {1000.0f, kNaN, 900.0f}, {}},
        DropCase{
            "NaNHealthIsForgottenByTheNextDrop", 1.0f, {1000.0f, kNaN, 900.0f, 850.0f}, {50.0f}}),
    [](const testing::TestParamInfo<DropCase>& info) { return info.param.name; });

TEST_F(VehicleTrackerTest, APopupStartsAboveTheVehicleInTheVehicleStyle) {
    const Vec3 position{3.0f, 10.0f, 2.0f};
    RunHealths(position, {1000.0f, 960.0f});
    // The popup point is 1.6 above the vehicle's position. The sum is written out in floats so
    // that the exact comparisons below hold.
    const Vec3 point{3.0f, 10.0f, 2.0f + 1.6f};
    // The first sighting's poll was cleared from the count, so this is the one projection made for
    // the drop of 40.
    ASSERT_EQ(host_.ProjectedCount(), 1u);
    EXPECT_EQ(host_.Projected(0).x, point.x);
    EXPECT_EQ(host_.Projected(0).y, point.y);
    EXPECT_EQ(host_.Projected(0).z, point.z);
    ASSERT_EQ(PopupList.size(), 1u);
    const Popup& popup = PopupList[0];
    EXPECT_EQ(popup.amount, 40.0f);
    EXPECT_EQ(popup.x, host_.ScreenX(point));
    // The offset is subtracted because screen y grows downwards: a larger OffsetY starts the popup
    // higher.
    EXPECT_EQ(popup.y, host_.ScreenY(point) - DamagePopupSettings.OffsetY);
    EXPECT_EQ(popup.color, VehiclePopupSettings.Color);
    EXPECT_TRUE(popup.vehicle);
}

TEST_F(VehicleTrackerTest, TheRangeEdgeIsInAndAVehicleBeyondStartsAfresh) {
    const float maxDist = VehiclePopupSettings.MaxDist;
    const Vec3 edge{0.0f, maxDist, 0.0f};
    // The nearest float past the edge. For 40 it is about 40.000004, whose square, about
    // 1600.0003, is still a different float from 1600, so the step isn't lost if distances are
    // compared squared.
    const Vec3 beyond{0.0f, std::nextafter(maxDist, 1000.0f), 0.0f};
    const Vehicle* vehicle = host_.PoolVehicle(0);

    RunHealths(edge, {1000.0f, 990.0f});
    EXPECT_EQ(PopupAmounts(), std::vector<float>{10.0f});

    // One poll out of range must remove the entry. Were 990 kept, the return at 800 would show a
    // drop of 190.
    RunHealths(beyond, {900.0f});
    EXPECT_EQ(Table().count(vehicle), 0u);

    // Back in range with less health: a first sighting again.
    RunHealths(edge, {800.0f});
    EXPECT_EQ(PopupAmounts(), std::vector<float>{10.0f});
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{vehicle, 800.0f}}));
    // The sighting at 800 became the new baseline, so this shows 20.
    RunHealths(edge, {780.0f});
    EXPECT_EQ(PopupAmounts(), (std::vector<float>{10.0f, 20.0f}));
}

TEST_F(VehicleTrackerTest, ThePlayersOwnVehicleIsNeverTracked) {
    Vehicle* mine = Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Vehicle* other = Place(1, {0.0f, 6.0f, 0.0f}, 700.0f);
    Poll();
    // On foot the player has no own vehicle, so both are tracked. Without this check the later
    // absence of mine would prove nothing.
    ASSERT_EQ(Table().size(), 2u);

    // Getting in sweeps its entry; its damage meanwhile shows nothing.
    host_.SetPedVehicle(player_, mine);
    Poll();
    // A drop of 500 while the player sits inside. It must neither show nor bring the entry back.
    host_.SetVehicleHealth(mine, 500.0f);
    Poll();
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{other, 700.0f}}));
    EXPECT_TRUE(PopupList.empty());

    // Getting out: a first sighting.
    host_.SetPedVehicle(player_, nullptr);
    // Had any earlier health survived the ride, this poll would show a drop, 600 if it were the
    // first one.
    host_.SetVehicleHealth(mine, 400.0f);
    Poll();
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{mine, 400.0f}, {other, 700.0f}}));
}

TEST_F(VehicleTrackerTest, EmptySlotsAreSkippedAndTheirEntriesSwept) {
    Vehicle* a = Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Vehicle* b = Place(3, {0.0f, 6.0f, 0.0f}, 1000.0f);
    Poll();
    host_.SetSlotEmpty(0, true);
    host_.SetVehicleHealth(a, 100.0f);  // what's left in a freed record counts for nothing
    Poll();
    // Comparing the whole table shows both that the emptied slot's entry is gone and that its
    // neighbour kept its own.
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{b, 1000.0f}}));
    EXPECT_TRUE(PopupList.empty());
}

TEST_F(VehicleTrackerTest, ANewVehicleInAReusedRecordTakesOverTheEntry) {
    RunHealths({0.0f, 5.0f, 0.0f}, {1000.0f});
    // Freed and built anew between two polls, elsewhere and with less health:
    // the address alone identifies a vehicle, so this reads as a drop.
    RunHealths({0.0f, -20.0f, 0.0f}, {650.0f});
    EXPECT_EQ(PopupAmounts(), std::vector<float>{350.0f});

    // With a poll in between that saw the slot empty, it's a first sighting.
    host_.SetSlotEmpty(0, true);
    Poll();
    // The poll on the empty slot removed the 650, so 300 is a baseline. Otherwise a second popup
    // of 350 would follow.
    RunHealths({0.0f, 5.0f, 0.0f}, {300.0f});
    EXPECT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{host_.PoolVehicle(0), 300.0f}}));
}

// The game never moves its pool's records, but the table knows vehicles by
// their addresses, not by their slot numbers.
TEST_F(VehicleTrackerTest, EntriesFollowTheirRecordsWhenThePoolsArrayMoves) {
    // Both flags, for slots 1 and 2, are now set as occupied. Moving the records doesn't move the
    // flags, so the test has to shift those by hand.
    Vehicle* a = Place(1, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Vehicle* b = Place(2, {0.0f, 6.0f, 0.0f}, 800.0f);
    Poll();

    // One record later: a is in slot 0 now, b in slot 1.
    host_.SetPoolRecordsFrom(1);
    host_.SetSlotCount(kSlots - 1);
    host_.SetSlotEmpty(2, true);
    host_.SetSlotEmpty(0, false);
    host_.SetVehicleHealth(a, 900.0f);
    Poll();
    // Keyed by slot number, slot 1 would have gone from a's 1000 to b's 800 and shown 200. Keyed
    // by address, a's own drop of 100 is the one popup.
    EXPECT_EQ(PopupAmounts(), std::vector<float>{100.0f});
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{a, 900.0f}, {b, 800.0f}}));

    // And back: slots 1 and 2 again.
    host_.SetPoolRecordsFrom(0);
    host_.SetSlotCount(kSlots);
    host_.SetSlotEmpty(0, true);
    host_.SetSlotEmpty(2, false);
    // This time the other vehicle is damaged, so both entries are seen to follow their records
    // across a move.
    host_.SetVehicleHealth(b, 750.0f);
    Poll();
    EXPECT_EQ(PopupAmounts(), (std::vector<float>{100.0f, 50.0f}));
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{a, 900.0f}, {b, 750.0f}}));
}

// One way to make a poll give up before it walks the pool. A plain function pointer is enough,
// since the lambdas capture nothing.
struct BrokenPoolCase {
    const char* name;
    void (*breakPool)(FakeHost&);
};

void PrintTo(const BrokenPoolCase& c, std::ostream* os) { *os << c.name; }

class BrokenPoolTest : public VehicleTrackerTest,
                       public testing::WithParamInterface<BrokenPoolCase> {};

// Makes changes that a working poll would act on, then breaks the pool and expects that none of
// them had an effect. An unusable pool must not read as an empty one, which would sweep the table.
TEST_P(BrokenPoolTest, LeavesTheTableAsItWas) {
    Vehicle* near = Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Vehicle* leaving = Place(1, {0.0f, 6.0f, 0.0f}, 1000.0f);
    Vehicle* freed = Place(2, {0.0f, 7.0f, 0.0f}, 1000.0f);
    Poll();
    const auto before = Table();

    // A working poll would show 500 for the first vehicle, and would sweep the second for its
    // distance and the third for its empty slot and its driver.
    host_.SetVehicleHealth(near, 500.0f);
    host_.SetPosition(leaving, {0.0f, 500.0f, 0.0f});
    host_.SetSlotEmpty(2, true);
    host_.SetPedVehicle(player_, freed);
    GetParam().breakPool(host_);
    Poll();
    EXPECT_EQ(Table(), before);
    EXPECT_TRUE(PopupList.empty());
    // The poll cleared this count beforehand, so zero means it projected nothing at all.
    EXPECT_EQ(host_.ProjectedCount(), 0u);
}

// Switching vehicle popups off belongs here too: like an unusable pool, it freezes the table
// instead of emptying it. Switching off damage popups in general behaves differently and has its
// own test.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPoolTest,
    testing::Values(BrokenPoolCase{"NoPool", [](FakeHost& h) { h.SetPoolInCell(false); }},
                    BrokenPoolCase{"NoRecords", [](FakeHost& h) { h.SetPoolRecords(false); }},
                    BrokenPoolCase{"NoFlags", [](FakeHost& h) { h.SetPoolFlags(false); }},
                    BrokenPoolCase{"NoSlots", [](FakeHost& h) { h.SetSlotCount(0); }},
                    BrokenPoolCase{"NegativeCount", [](FakeHost& h) { h.SetSlotCount(-5); }},
                    BrokenPoolCase{"VehiclePopupsOff",
                                   [](FakeHost&) { VehiclePopupSettings.Enabled = false; }}),
    [](const testing::TestParamInfo<BrokenPoolCase>& info) { return info.param.name; });

TEST_F(VehicleTrackerTest, SlotsPastTheCountAreNotWalked) {
    Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Vehicle* last = Place(kSlots - 1, {0.0f, 6.0f, 0.0f}, 1000.0f);
    Poll();
    ASSERT_EQ(Table().size(), 2u);
    // The last vehicle's slot still counts as occupied; just the count now ends before it. Its
    // fall from 1000 to 10 must go unseen, and its entry is swept because the walk no longer meets
    // it.
    host_.SetSlotCount(kSlots - 1);
    host_.SetVehicleHealth(last, 10.0f);
    Poll();
    EXPECT_EQ(Table().size(), 1u);
    EXPECT_EQ(Table().count(last), 0u);
    EXPECT_TRUE(PopupList.empty());
}

TEST_F(VehicleTrackerTest, WithDamagePopupsOffHealthIsStillRecorded) {
    DamagePopupSettings.Enabled = false;
    RunHealths({0.0f, 5.0f, 0.0f}, {1000.0f, 900.0f});
    EXPECT_TRUE(PopupList.empty());
    // The drop was consumed while nothing could show it.
    DamagePopupSettings.Enabled = true;
    // The 900 recorded while popups were off equals this first health, so nothing shows. Had
    // recording stopped as well, the old 1000 would give a late popup of 100.
    RunHealths({0.0f, 5.0f, 0.0f}, {900.0f, 880.0f});
    EXPECT_EQ(PopupAmounts(), std::vector<float>{20.0f});
}

TEST_F(VehicleTrackerTest, ANaNPositionNeverShowsAPopup) {
    RunHealths({kNaN, 5.0f, 0.0f}, {1000.0f, 500.0f, 100.0f});
    EXPECT_TRUE(PopupList.empty());
    // The entry is still there: a NaN distance isn't taken for one out of range. The drops of 500
    // and 400 were recorded without being shown.
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{host_.PoolVehicle(0), 100.0f}}));
}

struct ScaleCase {
    const char* name;
    float distance;  // along y, which the test projection ignores
    bool distanceScale;
    float maxDist;
    float expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class VehicleScaleTest : public VehicleTrackerTest,
                         public testing::WithParamInterface<ScaleCase> {};

// The expected scales fit 1 - distance / MaxDist / 2, capped at 1: 20 of 40 gives 0.75 and 40 of
// 40 gives 0.5. With -40 the same sum would give 1.25, which the cap brings back to 1. These
// values are exact in floats, so they are compared exactly.
TEST_P(VehicleScaleTest, ScalesWithTheVehiclesDistance) {
    const ScaleCase& c = GetParam();
    DamagePopupSettings.DistanceScale = c.distanceScale;
    VehiclePopupSettings.MaxDist = c.maxDist;
    HealthBarSettings.MaxDist = 7.0f;  // not this one
    RunHealths({0.0f, c.distance, 0.0f}, {1000.0f, 900.0f});
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].scale, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleScaleTest,
    testing::Values(
        // At the camera: the raised point's 1.6 m don't count.
        ScaleCase{"AtTheCamera", 0.0f, true, 40.0f, 1.0f},
        ScaleCase{"HalfWay", 20.0f, true, 40.0f, 0.75f},
        ScaleCase{"AtMaxDist", 40.0f, true, 40.0f, 0.5f},
        ScaleCase{"Off", 40.0f, false, 40.0f, 1.0f},
        // A negative MaxDist still gives a range; the scale never grows past 1.
        ScaleCase{"NegativeMaxDistNeverGrows", 20.0f, true, -40.0f, 1.0f}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

struct BoundsCase {
    const char* name;
    float x;  // where the popup point projects
    float y;
    bool accept;
    bool shown;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class VehicleBoundsTest : public VehicleTrackerTest,
                          public testing::WithParamInterface<BoundsCase> {};

// The bounds are 0 and 4096 on both axes, and neither is itself inside. NotProjected uses a point
// well within them, so there it is the projection's refusal alone that keeps the popup away.
TEST_P(VehicleBoundsTest, ShowsOnlyPointsStrictlyInsideTheScreenBounds) {
    const BoundsCase& c = GetParam();
    // The vehicle lies 1.6 m low, so its popup point projects to the origin.
    host_.projection.originX = c.x;
    host_.projection.originY = c.y;
    host_.projection.accept = c.accept;
    RunHealths({0.0f, 5.0f, -1.6f}, {1000.0f, 900.0f});
    // Stops the test when the size is wrong, before PopupList[0] is read.
    ASSERT_EQ(PopupList.size(), c.shown ? 1u : 0u);
    if (c.shown) {
        EXPECT_EQ(PopupList[0].x, c.x);
        EXPECT_EQ(PopupList[0].y, c.y);
    }
    // Shown or not, the drop is consumed.
    host_.projection = FakeHost::Projection{};
    RunHealths({0.0f, 5.0f, -1.6f}, {900.0f});
    EXPECT_EQ(PopupList.size(), c.shown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleBoundsTest,
    testing::Values(BoundsCase{"Inside", 400.0f, 300.0f, true, true},
                    BoundsCase{"JustInsideTopLeft", 0.5f, 0.5f, true, true},
                    BoundsCase{"JustInsideBottomRight", 4095.5f, 4095.5f, true, true},
                    BoundsCase{"LeftEdge", 0.0f, 300.0f, true, false},
                    BoundsCase{"RightEdge", 4096.0f, 300.0f, true, false},
                    BoundsCase{"TopEdge", 400.0f, 0.0f, true, false},
                    BoundsCase{"BottomEdge", 400.0f, 4096.0f, true, false},
                    BoundsCase{"Negative", -10.0f, 300.0f, true, false},
                    BoundsCase{"NotProjected", 400.0f, 300.0f, false, false}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

// After every completed poll the table holds exactly the vehicles in range,
// each with its health, whatever happened to the pool in between: vehicles
// moving in and out of range, slots emptied and refilled, the player getting
// in and out, the slot count changing, and polls that find no usable pool.
TEST_F(VehicleTrackerTest, TheTableHoldsExactlyTheVehiclesInRange) {
    // A fixed seed makes a failing step repeatable with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 random(20240611u);
    auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    // Whole metres, so every squared distance is exact in floats; about half
    // the positions lie in range.
    auto coordinate = [&](int extent) {
        return static_cast<float>(std::uniform_int_distribution<int>(-extent, extent)(random));
    };
    auto anySlot = [&] {
        return std::uniform_int_distribution<std::int32_t>(0, kSlots - 1)(random);
    };
    // The model's range test uses squares, like 40 * 40 = 1600, so it needs no square root and
    // stays exact for whole metres.
    const float rangeSq = VehiclePopupSettings.MaxDist * VehiclePopupSettings.MaxDist;

    // The model: what the fake game has been told so far. Each change below must go to both, or
    // the expected table drifts away from the real one.
    std::vector<bool> empty(kSlots, true);
    std::vector<Vec3> positions(kSlots);
    std::vector<float> healths(kSlots, 1000.0f);
    std::int32_t count = kSlots;
    const Vehicle* playerVehicle = nullptr;
    Vec3 camera{};
    std::size_t polls = 0;
    std::size_t inRangeSeen = 0;
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        // Place marks the slot occupied, so it is emptied again to match the model's start.
        Place(slot, positions[slot], healths[slot]);
        host_.SetSlotEmpty(slot, true);
    }

    for (int step = 0; step < 400; ++step) {
        for (std::int32_t slot = 0; slot < kSlots; ++slot) {
            // Filling is three times as likely as emptying, so in the long run about three
            // quarters of the slots are occupied.
            if (chance(empty[slot] ? 30 : 10)) {
                empty[slot] = !empty[slot];
                host_.SetSlotEmpty(slot, empty[slot]);
            }
            // Positions and healths change in empty slots as well, so a tracker that read such
            // records would be caught.
            if (chance(30)) {
                positions[slot] = {coordinate(40), coordinate(40), coordinate(5)};
                host_.SetPosition(host_.PoolVehicle(slot), positions[slot]);
            }
            if (chance(40)) {
                // Takes off between -5 and 30, so a step can also be a small repair, and the
                // health may in time fall below zero.
                healths[slot] -=
                    static_cast<float>(std::uniform_int_distribution<int>(-5, 30)(random));
                host_.SetVehicleHealth(host_.PoolVehicle(slot), healths[slot]);
            }
        }
        if (chance(10)) {
            // The chosen vehicle may lie in an empty slot or past the count; the model needs no
            // special case for either.
            playerVehicle = chance(50) ? host_.PoolVehicle(anySlot()) : nullptr;
            host_.SetPedVehicle(player_, playerVehicle);
        }
        if (chance(5)) {
            // From 1 to kSlots. A count of 0 is an unusable pool and is tried separately below.
            count = anySlot() + 1;
            host_.SetSlotCount(count);
        }
        if (chance(5)) {
            camera = {coordinate(10), coordinate(10), coordinate(2)};
            host_.SetCameraPosition(camera);
        }

        // Polls once with an unusable pool while this step's changes are still waiting. The table
        // must stay at the previous step's state, and the normal poll that follows must then catch
        // up with everything.
        if (chance(5)) {
            const auto before = Table();
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
                case 0:
                    host_.SetPoolInCell(false);
                    break;
                case 1:
                    host_.SetPoolRecords(false);
                    break;
                case 2:
                    host_.SetPoolFlags(false);
                    break;
                default:
                    host_.SetSlotCount(0);
                    break;
            }
            Poll();
            ASSERT_EQ(Table(), before) << "step " << step;
            // Restores all four whichever was broken, the count to its current value and not to
            // kSlots.
            host_.SetPoolInCell(true);
            host_.SetPoolRecords(true);
            host_.SetPoolFlags(true);
            host_.SetSlotCount(count);
        }

        Poll();
        ++polls;
        std::map<const Vehicle*, float> expected;
        for (std::int32_t slot = 0; slot < count; ++slot) {
            const Vehicle* vehicle = host_.PoolVehicle(slot);
            const float dx = positions[slot].x - camera.x;
            const float dy = positions[slot].y - camera.y;
            const float dz = positions[slot].z - camera.z;
            // The edge itself counts as in range, so this is <= and not <.
            if (!empty[slot] && vehicle != playerVehicle &&
                dx * dx + dy * dy + dz * dz <= rangeSq) {
                expected[vehicle] = healths[slot];
            }
        }
        ASSERT_EQ(Table(), expected) << "step " << step;
        // The marks are per slot, so they are turned into vehicles for comparison with the model.
        // The whole array is read: a mark left over past the current count would fail here too.
        std::set<const Vehicle*> seen;
        std::set<const Vehicle*> inRange;
        for (std::size_t slot = 0; slot < SeenThisFrame.size(); ++slot) {
            if (SeenThisFrame[slot] != 0) {
                seen.insert(host_.PoolVehicle(static_cast<std::int32_t>(slot)));
            }
        }
        for (const auto& [vehicle, health] : expected) {
            inRange.insert(vehicle);
        }
        ASSERT_EQ(seen, inRange) << "step " << step;
        inRangeSeen += expected.size();
    }
    // The walk must have met a fair mix, not an empty table every time.
    EXPECT_GT(inRangeSeen, 2 * polls);
    EXPECT_FALSE(PopupList.empty());
}

// The poll as OnFrame runs it: after the frame clock, before the target.
class VehicleFrameTest : public VehicleTrackerTest {
protected:
    // OnFrame doesn't poll without a device, so the fixture supplies one.
    VehicleFrameTest() { host_.SetDevice(&device_); }

    void Frame() {
        // Moves the clock on before the frame, so that no two frames share a time.
        clockMs_ += 16;
        host_.SetClock(clockMs_);
        OnFrame();
    }

    test::RecordingDevice device_;
    std::uint32_t clockMs_ = 1000;
};

TEST_F(VehicleFrameTest, VehiclePopupsComeBeforeTheTargetsInTheSameFrame) {
    Ped* target = host_.AddPed({10.0f, 0.0f, 0.0f}, 100.0f);
    host_.SetTarget(player_, target);
    Vehicle* vehicle = Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    // The first frame records both baselines; the second then finds both drops, and the order in
    // the list shows which part ran first.
    Frame();
    host_.SetHealth(target, 60.0f);
    host_.SetVehicleHealth(vehicle, 900.0f);
    Frame();
    ASSERT_EQ(PopupList.size(), 2u);
    EXPECT_TRUE(PopupList[0].vehicle);
    EXPECT_EQ(PopupList[0].amount, 100.0f);
    EXPECT_FALSE(PopupList[1].vehicle);
    EXPECT_EQ(PopupList[1].amount, 40.0f);
}

TEST_F(VehicleFrameTest, ASkippedFrameDoesNotPoll) {
    Vehicle* vehicle = Place(0, {0.0f, 5.0f, 0.0f}, 1000.0f);
    Frame();
    host_.SetVehicleHealth(vehicle, 900.0f);
    // The device and then the player are taken away one at a time, so each is shown to be enough
    // to skip the poll. The waiting drop of 100 must be neither shown nor recorded.
    host_.SetDevice(nullptr);
    Frame();
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{vehicle, 1000.0f}}));
    host_.SetDevice(&device_);
    host_.SetPlayer(nullptr);
    Frame();
    EXPECT_EQ(Table(), (std::map<const Vehicle*, float>{{vehicle, 1000.0f}}));
    EXPECT_TRUE(PopupList.empty());
}

}  // namespace
}  // namespace lumora
