// Counts the heap allocations a frame makes: none once the popup fonts exist
// and the vehicle pool has been seen, while fewer than kPopupListCapacity
// popups are alive. This binary links the allocation counter, which replaces
// the global operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "popups/popup_text.h"
#include "settings/settings.h"
#include "support/allocation_counter.h"
#include "support/busy_fight.h"
#include "support/fake_d3dx.h"
#include "support/fake_host.h"
#include "support/frame_world.h"
#include "support/tracked_vehicles.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora {
namespace {

using test::FreshProcessState;
using test::StartCountingAllocations;
using test::StopCountingAllocations;

// Read while the binary loads, after the plug-in's own objects are built and
// before any test resets them.
const std::size_t popupRoomAtLoad = PopupList.capacity();

TEST(PopupListAtLoad, HasItsRoomReserved) { EXPECT_GE(popupRoomAtLoad, kPopupListCapacity); }

class FrameAllocationTest : public testing::Test, protected test::FrameWorld {
protected:
    FrameAllocationTest() : FrameWorld(250.0f, 50.0f) {
        Aim(target);
        // Room to record the text of a few hundred popups without growing.
        test::FakeD3dx().calls.reserve(32768);
        // Made once, by the first pass with a popup to show; every later
        // frame finds them made.
        EnsurePopupFonts(&device);
    }

    // Allocations made by one frame, 16 ms after the last.
    long FrameAllocations() {
        NextClock();
        device.ClearCalls();
        test::FakeD3dx().calls.clear();
        StartCountingAllocations();
        OnFrame();
        return StopCountingAllocations();
    }

    // The same with the target at health.
    long FrameAllocations(float health) {
        host.SetHealth(target, health);
        return FrameAllocations();
    }
};

TEST_F(FrameAllocationTest, CounterSeesAnAllocation) {
    StartCountingAllocations();
    // Through a volatile pointer: an optimiser may drop a new that is deleted
    // at once.
    int* volatile allocated = new int(1);
    delete allocated;
    EXPECT_EQ(StopCountingAllocations(), 1);
}

TEST_F(FrameAllocationTest, SpawnsAllocateOnlyPastTheRoomReservedAtLoad) {
    ASSERT_GE(PopupList.capacity(), kPopupListCapacity);
    EXPECT_EQ(FrameAllocations(250.0f), 0);
    EXPECT_EQ(FrameAllocations(200.0f), 0);  // the first popup
    EXPECT_EQ(FrameAllocations(150.0f), 0);
    ASSERT_EQ(PopupList.size(), 2u);
    EXPECT_GT(device.CountOf(test::DeviceMethod::DrawPrimitiveUP), 0);

    // With the reserved room full, the next spawn has to grow the list.
    while (PopupList.size() < kPopupListCapacity) {
        PopupList.push_back(PopupList.front());
    }
    EXPECT_EQ(FrameAllocations(100.0f), 1);
    EXPECT_EQ(PopupList.size(), kPopupListCapacity + 1);
}

struct PassCase {
    const char* name;
    test::FakeGlyphs glyphs;
    int textsPerPopup;    // DrawTextA calls on the sprite
    int layoutsPerPopup;  // DrawTextA calls laid out once for a replay
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase kPassCases[] = {{"DrawTextPerCopy", test::FakeGlyphs::kOwnSprite, 25, 0},
                               {"Replayed", test::FakeGlyphs::kLikeD3dx, 0, 1}};

class PopupPassAllocationTest : public FrameAllocationTest,
                                public testing::WithParamInterface<PassCase> {};

TEST_P(PopupPassAllocationTest, APopupPassWithLivePopupsAllocatesNothing) {
    // Fonts made afresh, laying text out as the case says.
    test::FakeD3dx().glyphs = GetParam().glyphs;
    DamagePopupSettings.FontSize = 20;
    EnsurePopupFonts(&device);
    DamagePopupSettings.OutlineSize = 2;
    for (std::int32_t mode = 0; mode < 6; ++mode) {
        DamagePopupSettings.AnimMode = mode;
        SpawnPopup(12.5f + static_cast<float>(mode), 400.0f, 300.0f, 0.8f, false, mode % 2 == 1);
    }
    PopupList.front().age = 5000.0f;  // removed in place in the first frame
    int texts = 0;
    int layouts = 0;
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(FrameAllocations(250.0f), 0) << "frame " << frame;
        texts += test::FakeD3dx().CountOf(test::D3dxMethod::FontDrawText);
        layouts += test::FakeD3dx().CountOf(test::D3dxMethod::FontDrawTextIntoOwnSprite);
    }
    EXPECT_EQ(PopupList.size(), 5u);
    // Every live popup drawn in every frame, with its 24 outline copies.
    EXPECT_EQ(texts, 4 * 5 * GetParam().textsPerPopup);
    EXPECT_EQ(layouts, 4 * 5 * GetParam().layoutsPerPopup);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupPassAllocationTest, testing::ValuesIn(kPassCases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return info.param.name;
                         });

TEST_F(FrameAllocationTest, TheVehicleTablesFollowTheLargestSlotCount) {
    // Twelve vehicles, eight of them in range, none losing health.
    host.AddVehiclePool(12);
    for (std::int32_t slot = 0; slot < 12; ++slot) {
        const float distance = slot < 8 ? 5.0f + static_cast<float>(slot) : 100.0f;
        Vehicle* vehicle = host.PoolVehicle(slot);
        host.SetPosition(vehicle, {0.0f, distance, 0.0f});
        host.SetVehicleHealth(vehicle, 1000.0f);
    }
    host.SetSlotCount(10);
    // The first poll makes the tables for ten slots, then nothing more.
    EXPECT_GT(FrameAllocations(), 0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(FrameAllocations(), 0) << "frame " << frame;
    }
    EXPECT_EQ(test::TrackedVehicles().size(), 8u);

    // A pool that grows makes them larger once; shrinking and growing back
    // within what they already hold costs nothing.
    host.SetSlotCount(12);
    EXPECT_GT(FrameAllocations(), 0);
    for (const std::int32_t count : {12, 4, 9, 12}) {
        host.SetSlotCount(count);
        EXPECT_EQ(FrameAllocations(), 0) << count << " slots";
    }
    EXPECT_EQ(test::TrackedVehicles().size(), 8u);
}

// The pool grows while memory runs out: the poll throws (the host event's
// guard would swallow it), and whichever table failed to grow, both keep one
// size, so later polls index both within bounds.
TEST_F(FrameAllocationTest, TheVehicleTablesGrowTogetherOrNotAtAll) {
    for (const long failing : {1L, 2L}) {
        SCOPED_TRACE(failing);
        FreshProcessState::Reset();
        host.AddVehiclePool(40);
        for (std::int32_t slot = 0; slot < 40; ++slot) {
            host.SetPosition(host.PoolVehicle(slot), {0.0f, 5.0f, 0.0f});
            host.SetVehicleHealth(host.PoolVehicle(slot), 1000.0f);
        }
        host.SetSlotCount(4);
        PollVehicleDamage(player);

        host.SetSlotCount(40);
        test::FailAllocation(failing);
        StartCountingAllocations();
        EXPECT_THROW(PollVehicleDamage(player), std::bad_alloc);
        StopCountingAllocations();
        test::FailAllocation(0);
        EXPECT_EQ(LastHealth.slots.size(), SeenThisFrame.size());

        for (std::int32_t slot = 0; slot < 40; ++slot) {
            host.SetVehicleHealth(host.PoolVehicle(slot), 900.0f);
        }
        PollVehicleDamage(player);
        PollVehicleDamage(player);
        EXPECT_EQ(LastHealth.slots.size(), 40u);
        EXPECT_EQ(SeenThisFrame.size(), 40u);
        EXPECT_EQ(test::TrackedVehicles().size(), 40u);
    }
}

// Outlines drawn a DrawTextA per copy, or replayed from one layout.
class BusySceneAllocationTest : public FrameAllocationTest,
                                public testing::WithParamInterface<PassCase> {};

TEST_P(BusySceneAllocationTest, ABusySceneAllocatesNothingFromTheSixthFrameOn) {
    test::FakeD3dx().glyphs = GetParam().glyphs;
    DamagePopupSettings.FontSize = 20;
    test::BusyFight fight(host, player);
    std::size_t peakPopups = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        fight.Step(frame);
        const long allocations = FrameAllocations();
        if (frame >= 6) {
            EXPECT_EQ(allocations, 0) << "frame " << frame;
        }
        peakPopups = std::max(peakPopups, PopupList.size());
    }
    EXPECT_GE(peakPopups, 140u);
    EXPECT_LT(peakPopups, kPopupListCapacity);
    EXPECT_GT(fight.Kills(), 0);
    EXPECT_EQ(PopupFont.replays, GetParam().layoutsPerPopup > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BusySceneAllocationTest, testing::ValuesIn(kPassCases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lumora
