// Counts the heap allocations a frame makes. This file replaces the global
// operator new for its whole binary; it counts only while counting is on,
// which is only around OnFrame, since the test framework and the sanitizers
// allocate as they please.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "core/frame_driver.h"
#include "popups/popup_store.h"
#include "popups/popup_text.h"
#include "settings/settings.h"
#include "support/fake_d3dx.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "support/recording_device.h"
#include "vehicles/vehicle_tracker.h"

namespace {

bool counting = false;
int allocations = 0;

void* Allocate(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace lumora {
namespace {

using test::FakeHost;
using test::FreshProcessState;
using test::RecordingDevice;

class FrameAllocationTest : public testing::Test {
protected:
    FrameAllocationTest() {
        host_.SetDevice(&device_);
        Ped* player = host_.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
        host_.SetPlayer(player);
        target_ = host_.AddPed({10.0f, 0.0f, 0.0f}, 250.0f, 50.0f);
        host_.SetTarget(player, target_);
        // Made once, by the first pass with a popup to show; every later
        // frame finds them made.
        EnsurePopupFonts(&device_);
    }

    // Allocations made by one frame with the target at health.
    int FrameAllocations(float health) {
        host_.SetHealth(target_, health);
        clockMs_ += 16;
        host_.SetClock(clockMs_);
        device_.ClearCalls();
        allocations = 0;
        counting = true;
        OnFrame();
        counting = false;
        return allocations;
    }

    FreshProcessState state_;
    FakeHost host_;
    RecordingDevice device_;
    Ped* target_ = nullptr;
    std::uint32_t clockMs_ = 1000;
};

TEST_F(FrameAllocationTest, CounterSeesAnAllocation) {
    counting = true;
    allocations = 0;
    delete new int(1);
    counting = false;
    EXPECT_EQ(allocations, 1);
}

TEST_F(FrameAllocationTest, OnlyAPopupsAppendMayAllocate) {
    // Tracking, the full bar and the popup pass allocate nothing.
    EXPECT_EQ(FrameAllocations(250.0f), 0);
    EXPECT_EQ(FrameAllocations(250.0f), 0);

    // A hit's popup is appended: the list grows from empty once...
    EXPECT_EQ(FrameAllocations(200.0f), 1);
    EXPECT_EQ(PopupList.size(), 1u);
    // ...and, with room to spare, not at all.
    PopupList.reserve(8);
    EXPECT_EQ(FrameAllocations(150.0f), 0);
    EXPECT_EQ(PopupList.size(), 2u);

    // Frames with live popups and no hit.
    EXPECT_EQ(FrameAllocations(150.0f), 0);
    EXPECT_EQ(FrameAllocations(150.0f), 0);
    EXPECT_GT(device_.CountOf(test::DeviceMethod::DrawPrimitiveUP), 0);
}

TEST_F(FrameAllocationTest, APopupPassWithLivePopupsAllocatesNothing) {
    DamagePopupSettings.OutlineSize = 2;
    PopupList.reserve(8);
    for (std::int32_t mode = 0; mode < 6; ++mode) {
        DamagePopupSettings.AnimMode = mode;
        SpawnPopup(12.5f + static_cast<float>(mode), 400.0f, 300.0f, 0.8f, false, mode % 2 == 1);
    }
    PopupList.front().age = 5000.0f;  // removed in place in the first frame
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(FrameAllocations(250.0f), 0) << "frame " << frame;
    }
    EXPECT_EQ(PopupList.size(), 5u);
    // Every live popup drawn in every frame, with its 24 outline copies.
    EXPECT_EQ(test::FakeD3dx().CountOf(test::D3dxMethod::FontDrawText), 4 * 5 * 25);
}

TEST_F(FrameAllocationTest, TheVehiclePollAllocatesNothingInASteadyScene) {
    // Twelve vehicles, eight of them in range, none losing health.
    host_.AddVehiclePool(12);
    for (std::int32_t slot = 0; slot < 12; ++slot) {
        const float distance = slot < 8 ? 5.0f + static_cast<float>(slot) : 100.0f;
        Vehicle* vehicle = host_.PoolVehicle(slot);
        host_.SetPosition(vehicle, {0.0f, distance, 0.0f});
        host_.SetVehicleHealth(vehicle, 1000.0f);
    }
    // The first frame makes the table's entries.
    EXPECT_GT(FrameAllocations(250.0f), 0);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(FrameAllocations(250.0f), 0) << "frame " << frame;
    }
    EXPECT_EQ(LastHealth.size(), 8u);
}

}  // namespace
}  // namespace lumora
