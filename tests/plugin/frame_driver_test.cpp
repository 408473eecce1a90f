/*
 * Runs OnFrame against a fake host, a recording device and fake D3DX objects, then checks the
 * popups, tracker state and device calls it leaves behind. The shared fixture aims at a target,
 * sets its health, moves the clock 16 ms, empties the device log and runs the frame. Damage is the
 * difference between the healths of two frames, so a test needs one frame for the reference before
 * a loss can show. A frame holds up to two drawing passes, the bar's and the popups', which the
 * tests count by their state blocks.
 */
#include "plugin/frame_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "popups/popup_store.h"
#include "popups/popup_text.h"
#include "render/draw2d.h"
#include "render/health_bar.h"
#include "settings/settings.h"
#include "support/fake_d3dx.h"
#include "support/fake_host.h"
#include "support/frame_world.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::D3dxMethod;
using test::DeviceCall;
using test::DeviceMethod;
using test::FakeD3dx;
using test::RecordingDevice;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct FrameTimeCase {
    const char* name;
    std::uint32_t previousMs;
    std::uint32_t nowMs;
    float expected;
};

// gtest finds this by argument-dependent lookup and prints the case's name in a failure message;
// without it the struct would appear as raw bytes.
void PrintTo(const FrameTimeCase& c, std::ostream* os) { *os << c.name; }

class FrameTimeTest : public testing::TestWithParam<FrameTimeCase> {};

TEST_P(FrameTimeTest, MeasuresTheGapBetweenSamples) {
    const FrameTimeCase& c = GetParam();
    EXPECT_EQ(FrameTimeMs(c.previousMs, c.nowMs), c.expected);
}

// A previous sample of 0 counts as none and yields the 16 ms default, as does a clock that has not
// moved. From 1000 to 6000 is 5000 ms, cut to 200, while 199 passes unchanged. In the wrap case
// unsigned subtraction would give 5 - 0xFFFFFFF0 = 21, but a sample below the previous one yields
// the default instead.
INSTANTIATE_TEST_SUITE_P(Cases, FrameTimeTest,
                         testing::Values(FrameTimeCase{"FirstFrame", 0, 123456, 16.0f},
                                         FrameTimeCase{"Normal", 1000, 1033, 33.0f},
                                         FrameTimeCase{"StillClock", 5000, 5000, 16.0f},
                                         FrameTimeCase{"JumpIsBounded", 1000, 6000, 200.0f},
                                         FrameTimeCase{"JustBelowTheBound", 1000, 1199, 199.0f},
                                         FrameTimeCase{"Wrap", 0xFFFFFFF0u, 5, 16.0f}),
                         [](const testing::TestParamInfo<FrameTimeCase>& info) {
                             return info.param.name;
                         });

// The frame tests' world, its target not yet aimed at.
class FrameDriverTest : public testing::Test, protected test::FrameWorld {
protected:
    // One frame 16 ms after the last; the device and projection logs then
    // hold this frame alone.
    void Frame() {
        // The D3DX log is not emptied here, so its counts add up over the frames of a test, while
        // the device's counts cover the last frame.
        NextClock();
        device.ClearCalls();
        host.ClearProjected();
        OnFrame();
    }

    // Aims at the target and runs one frame per health value.
    void RunHealths(const std::vector<float>& healths) {
        // Aimed once, before the first frame: the target stays the same throughout, so the first
        // health sets the reference and each later one is compared with the one before it.
        Aim(target);
        for (float health : healths) {
            host.SetHealth(target, health);
            Frame();
        }
    }

    // The frame's calls after the question that opens every frame.
    std::vector<DeviceCall> DrawCalls() const {
        // ASSERT macros need a function returning void, so an empty log is reported with EXPECT
        // and then left by hand, before front() and begin() + 1 would go out of range.
        const std::vector<DeviceCall>& calls = device.Calls();
        EXPECT_FALSE(calls.empty());
        if (calls.empty()) {
            return {};
        }
        EXPECT_EQ(calls.front().method, DeviceMethod::TestCooperativeLevel);
        return {calls.begin() + 1, calls.end()};
    }

    int StateBlocks() const { return device.CountOf(DeviceMethod::CreateStateBlock); }
    // Bar rectangles go out through DrawPrimitiveUP and popup text through D3DX, so a frame that
    // shows popups alone reads as no bar.
    bool BarDrawn() const { return device.CountOf(DeviceMethod::DrawPrimitiveUP) > 0; }
};

struct SkipCase {
    const char* name;
    bool device;
    bool player;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class FrameSkipTest : public FrameDriverTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(FrameSkipTest, WithoutDeviceOrPlayerNothingHappensNotEvenTheClock) {
    RunHealths({100.0f});
    const std::uint32_t clockBefore = prevTimeMs;
    const TargetTrackerState trackerBefore = TargetTracker;
    host.SetDevice(GetParam().device ? &device : nullptr);
    host.SetPlayer(GetParam().player ? player : nullptr);
    // A loss of 90 that would spawn a popup and move prevHealth if the frame got as far as the
    // tracker.
    host.SetHealth(target, 10.0f);
    host.findPlayerPedCalls = 0;
    Frame();

    EXPECT_EQ(prevTimeMs, clockBefore);
    // In the NoPlayer case the device is there, yet not even TestCooperativeLevel reaches it: the
    // player is looked up before the device is questioned.
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_EQ(host.ProjectedCount(), 0u);
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(TargetTracker.prevHealth, trackerBefore.prevHealth);
    EXPECT_EQ(TargetTracker.lastTarget, trackerBefore.lastTarget);
    if (!GetParam().device) {
        EXPECT_EQ(host.findPlayerPedCalls, 0);  // the device is asked for first
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameSkipTest,
                         testing::Values(SkipCase{"NoDevice", false, true},
                                         SkipCase{"NoPlayer", true, false},
                                         SkipCase{"Neither", false, false}),
                         [](const testing::TestParamInfo<SkipCase>& info) {
                             return info.param.name;
                         });

TEST_F(FrameDriverTest, ClockAdvancesOnAFrameThatDrawsNothing) {
    Aim(nullptr);
    Frame();
    EXPECT_EQ(prevTimeMs, clockMs);
    EXPECT_TRUE(DrawCalls().empty());
}

struct Shown {
    float amount;
    bool kill;
};

struct HitCase {
    const char* name;
    std::vector<float> healths;  // the target's health, one frame each
    std::vector<Shown> popups;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class TargetHitTest : public FrameDriverTest, public testing::WithParamInterface<HitCase> {};

TEST_P(TargetHitTest, SpawnsAPopupPerShownLoss) {
    const HitCase& c = GetParam();
    RunHealths(c.healths);
    ASSERT_EQ(PopupList.size(), c.popups.size());
    for (std::size_t i = 0; i < c.popups.size(); ++i) {
        EXPECT_EQ(PopupList[i].amount, c.popups[i].amount) << "popup " << i;
        const D3DCOLOR color =
            c.popups[i].kill ? DamagePopupSettings.KillColor : DamagePopupSettings.Color;
        EXPECT_EQ(PopupList[i].color, color) << "popup " << i;
        EXPECT_FALSE(PopupList[i].vehicle) << "popup " << i;
    }
    EXPECT_EQ(TargetTracker.prevHealth, c.healths.back());
}

// The first health is a reference and spawns nothing. From 100 to 99.6 to 99.2 each loss is about
// 0.4, below the 0.5 that is shown, and the reference moves along, so the 0.8 in total does not
// appear; 0.3 to 0 is too small even though it kills. After 50, 80, 70 the reference is 80 and the
// popup 10. A difference with NaN is NaN and fails a threshold comparison, so the 50 lost across
// that frame is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetHitTest,
    testing::Values(
        HitCase{"Loss", {100.0f, 60.0f}, {{40.0f, false}}},
        // Never more than the health that was left.
        HitCase{"FatalLoss", {30.0f, -15.0f}, {{30.0f, true}}},
        HitCase{"SmallLossesNeverAddUp", {100.0f, 99.6f, 99.2f}, {}},
        HitCase{"SmallFatalLossShowsNothing", {0.3f, 0.0f}, {}},
        HitCase{"HealingIsTheNewReference", {50.0f, 80.0f, 70.0f}, {{10.0f, false}}},
        HitCase{"HalfIsShown", {10.0f, 9.5f}, {{0.5f, false}}},
        HitCase{"DeadGetsNoFurtherPopups", {30.0f, -15.0f, -40.0f, -50.0f}, {{30.0f, true}}},
        HitCase{"FirstFrameOfADeadTarget", {-5.0f, -10.0f}, {}},
        HitCase{"NaNHealthShowsNothing", {100.0f, kNaN, 50.0f}, {}}),
    [](const testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST_F(FrameDriverTest, ANewTargetIsItsOwnReference) {
    Ped* other = host.AddPed({5.0f, 0.0f, 0.0f}, 20.0f);
    RunHealths({100.0f});
    Aim(other);
    Frame();  // switching targets, whatever the healths
    EXPECT_TRUE(PopupList.empty());

    // Lost for one frame and found again: the loss meanwhile is not shown.
    Aim(nullptr);
    // The health goes from 20 to 5 unseen. The frame that finds the target again takes 5 as its
    // reference, so the later drop to 2 shows 3 and not 18.
    host.SetHealth(other, 5.0f);
    Frame();
    Aim(other);
    Frame();
    EXPECT_TRUE(PopupList.empty());

    host.SetHealth(other, 2.0f);
    Frame();
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].amount, 3.0f);
}

TEST_F(FrameDriverTest, ThePlayerTargetingItselfIsNoTarget) {
    RunHealths({100.0f});
    Aim(player);
    host.SetHealth(player, 50.0f);
    Frame();
    // The same as aiming at nothing: the previous target is forgotten, so the step from its 100 to
    // the player's 50 is not taken for a hit, and the living player gets no bar.
    EXPECT_EQ(TargetTracker.lastTarget, nullptr);
    EXPECT_FALSE(TargetTracker.wasAlive);
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(StateBlocks(), 0);
}

TEST_F(FrameDriverTest, PopupsStartAtTheHeadPointOfTheLastLivingFrame) {
    host.SetPosition(target, {3.0f, 4.0f, 2.0f});
    RunHealths({30.0f});

    // A hit that leaves it alive starts at its current head, 0.5 above the bar's point.
    const Vec3 lastAlive{6.0f, 1.0f, -1.0f};
    host.SetPosition(target, lastAlive);
    host.SetHealth(target, 20.0f);
    Frame();
    // Grouped so because float addition is not associative and the checks below compare exactly;
    // here the height is 1.65 - 1 = 0.65.
    const Vec3 head{lastAlive.x, lastAlive.y, (1.15f + 0.5f) + lastAlive.z};
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].x, host.ScreenX(head));
    EXPECT_EQ(PopupList[0].y, host.ScreenY(head));

    // The fatal hit starts where it last stood alive, not where the body is.
    host.SetPosition(target, {-20.0f, 9.0f, 0.0f});
    host.SetHealth(target, -5.0f);
    Frame();
    ASSERT_EQ(PopupList.size(), 2u);
    EXPECT_EQ(PopupList[1].color, DamagePopupSettings.KillColor);
    EXPECT_EQ(PopupList[1].x, host.ScreenX(head));
    EXPECT_EQ(PopupList[1].y, host.ScreenY(head));
    ASSERT_EQ(host.ProjectedCount(), 1u);  // the dead get no bar
    EXPECT_EQ(host.Projected(0).x, head.x);
    EXPECT_EQ(host.Projected(0).y, head.y);
    EXPECT_EQ(host.Projected(0).z, head.z);
}

TEST_F(FrameDriverTest, AHitThatDoesNotProjectIsConsumed) {
    RunHealths({100.0f});
    // A refused point has no screen position, so the loss of 40 gets no popup, but prevHealth
    // still moves to 60. Once points project again the frame compares 60 with 60, and the old hit
    // does not turn up late.
    host.projection.accept = false;
    host.SetHealth(target, 60.0f);
    Frame();
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(StateBlocks(), 0);  // nor does the bar's point project

    host.projection.accept = true;
    Frame();
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(TargetTracker.prevHealth, 60.0f);
}

TEST_F(FrameDriverTest, MatrixPositionTakesPrecedence) {
    host.SetPosition(target, {1.0f, 0.0f, 0.0f});
    // Position and matrix disagree, so the result shows which was read: screen x comes from 2
    // rather than 1, and screen y from a height of 5 + 1.65 = 6.65 rather than 1.65.
    host.UseMatrix(target, {2.0f, 0.0f, 5.0f});
    RunHealths({100.0f, 90.0f});
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].x, host.ScreenX({2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(PopupList[0].y, host.ScreenY({0.0f, 0.0f, (1.15f + 0.5f) + 5.0f}));
}

struct ScaleCase {
    float distance;
    bool distanceScale;
    float expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.distance << " m, DistanceScale " << c.distanceScale;
}

class PopupScaleTest : public FrameDriverTest, public testing::WithParamInterface<ScaleCase> {};

// 1 - (d / MaxDist) * 0.5 within 0.4 .. 1.2, with the health bar's MaxDist.
TEST_P(PopupScaleTest, ScalesTheTargetsPopupsWithDistance) {
    const ScaleCase& c = GetParam();
    DamagePopupSettings.DistanceScale = c.distanceScale;
    // At 25 m a limit of 7 would give 1 - 25 / 7 * 0.5, about -0.79, held at 0.4; the expected
    // 0.75 tells the two settings apart.
    VehiclePopupSettings.MaxDist = 7.0f;  // not this one
    host.SetPosition(target, {c.distance, 0.0f, 0.0f});
    RunHealths({100.0f, 90.0f});
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_FLOAT_EQ(PopupList[0].scale, c.expected);
}

// The values follow from a MaxDist of 50: 25 m gives 1 - 0.5 * 0.5 = 0.75, 60 m gives 0.4, right
// at the lower limit, and 500 m would give -4 and is held there. There is no name function, so
// gtest numbers these cases.
INSTANTIATE_TEST_SUITE_P(Cases, PopupScaleTest,
                         testing::Values(ScaleCase{0.0f, true, 1.0f}, ScaleCase{25.0f, true, 0.75f},
                                         ScaleCase{50.0f, true, 0.5f}, ScaleCase{60.0f, true, 0.4f},
                                         ScaleCase{500.0f, true, 0.4f},
                                         ScaleCase{0.0f, false, 1.0f},
                                         ScaleCase{25.0f, false, 1.0f},
                                         ScaleCase{60.0f, false, 1.0f}));

TEST_F(FrameDriverTest, BarPassBracketsTheSetupAndTheBarInOneStateBlock) {
    host.SetArmour(target, 50.0f);
    RunHealths({80.0f});

    // The bar's point is the target's position raised by HeadZ only.
    const Vec3 barPoint{10.0f, 0.0f, 1.15f};
    // The expected calls come from running the setup and the bar on a second device, so this test
    // pins down order, arguments and bracketing, and keeps holding when the bar's look changes.
    RecordingDevice reference;
    SetupOverlayRenderState(&reference);
    DrawHealthBar(&reference, host.ScreenX(barPoint), host.ScreenY(barPoint), 80.0f, 50.0f, 255);

    const std::vector<DeviceCall> calls = DrawCalls();
    ASSERT_EQ(calls.size(), reference.Calls().size() + 3);
    EXPECT_EQ(calls.front().method, DeviceMethod::CreateStateBlock);
    EXPECT_EQ(calls.front().arg0, 1u);  // D3DSBT_ALL
    for (std::size_t i = 0; i < reference.Calls().size(); ++i) {
        const DeviceCall& got = calls[i + 1];
        const DeviceCall& want = reference.Calls()[i];
        EXPECT_EQ(std::tie(got.method, got.arg0, got.arg1, got.arg2),
                  std::tie(want.method, want.arg0, want.arg1, want.arg2))
            << "call " << i + 1;
    }
    EXPECT_EQ(device.DrawnRects(), reference.DrawnRects());
    const void* block = calls.front().pointer;
    // In Direct3D 9 a block made with D3DSBT_ALL captures the device state at creation and Apply
    // puts it back, so Apply has to come after the last draw and before Release, or the overlay's
    // render state would leak into the game's drawing.
    EXPECT_EQ(calls[calls.size() - 2].method, DeviceMethod::StateBlockApply);
    EXPECT_EQ(calls[calls.size() - 2].pointer, block);
    EXPECT_EQ(calls.back().method, DeviceMethod::StateBlockRelease);
    EXPECT_EQ(calls.back().pointer, block);
    EXPECT_EQ(device.LiveStateBlocks(), 0);
}

struct FadeCase {
    const char* name;
    float distance;
    int alpha;  // -1: no bar, and no state block
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class BarFadeTest : public FrameDriverTest, public testing::WithParamInterface<FadeCase> {};

TEST_P(BarFadeTest, FadesBetweenFadeStartAndMaxDist) {
    const FadeCase& c = GetParam();
    host.SetPosition(target, {c.distance, 0.0f, 0.0f});
    RunHealths({100.0f});
    if (c.alpha < 0) {
        EXPECT_EQ(StateBlocks(), 0);
        EXPECT_TRUE(DrawCalls().empty());
        return;
    }
    const auto rects = device.DrawnRects();
    ASSERT_FALSE(rects.empty());
    for (const auto& rect : rects) {
        EXPECT_EQ(rect.color >> 24, static_cast<D3DCOLOR>(c.alpha));
    }
}

// The fade runs from 35 to 50 m, so alpha is 255 * (50 - d) / 15, cut to a whole number: 42.5 m
// gives 127.5 and so 127, 49.4 m gives 10.2 and so 10. At 49.5 m it would be 8.5, which is too
// faint: the pass is skipped altogether, with no state block.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarFadeTest,
    testing::Values(FadeCase{"Near", 5.0f, 255}, FadeCase{"AtFadeStart", 35.0f, 255},
                    FadeCase{"HalfWay", 42.5f, 127}, FadeCase{"LastDrawn", 49.4f, 10},
                    FadeCase{"TooFaint", 49.5f, -1}, FadeCase{"AtMaxDist", 50.0f, -1},
                    FadeCase{"BeyondMaxDist", 50.5f, -1}),
    [](const testing::TestParamInfo<FadeCase>& info) { return info.param.name; });

struct NonFiniteCase {
    const char* name;
    Vec3 camera;
    float maxDist;
    float fadeStart;
    bool drawn;
};

void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class BarNonFiniteTest : public FrameDriverTest,
                         public testing::WithParamInterface<NonFiniteCase> {};

// A fade that isn't a number is never turned into an alpha: no bar.
TEST_P(BarNonFiniteTest, DrawsNoBarForAFadeThatIsNotANumber) {
    const NonFiniteCase& c = GetParam();
    host.SetCameraPosition(c.camera);
    HealthBarSettings.MaxDist = c.maxDist;
    HealthBarSettings.FadeStart = c.fadeStart;
    host.SetPosition(target, {40.0f, 0.0f, 0.0f});
    RunHealths({100.0f});
    EXPECT_EQ(BarDrawn(), c.drawn);
    EXPECT_EQ(StateBlocks(), c.drawn ? 1 : 0);
}

// The target is at 40 m. With the fade taken as 1 - (d - start) / (max - start), an infinite
// MaxDist gives 1 - 5 / inf = 1 and a bar, while a FadeStart of minus infinity gives inf / inf,
// which is NaN. A FadeStart of 60 is not reached at 40 m, so the bar is drawn; the formula by
// itself would give 1 - (-20) / (-10) = -1 and hide it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarNonFiniteTest,
    testing::Values(NonFiniteCase{"NaNDistance", {kNaN, 0.0f, 0.0f}, 50.0f, 35.0f, false},
                    NonFiniteCase{"NaNMaxDist", {}, kNaN, 35.0f, false},
                    NonFiniteCase{"NegativeInfiniteFadeStart", {}, 50.0f, -kInf, false},
                    NonFiniteCase{"InfiniteMaxDistNeverFades", {}, kInf, 35.0f, true},
                    NonFiniteCase{"FadeStartBeyondMaxDist", {}, 50.0f, 60.0f, true}),
    [](const testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });

struct BoundsCase {
    const char* name;
    float x;
    float y;
    bool drawn;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class BarBoundsTest : public FrameDriverTest, public testing::WithParamInterface<BoundsCase> {};

TEST_P(BarBoundsTest, DrawsForPointsWithinTheBoundsInclusive) {
    const BoundsCase& c = GetParam();
    host.projection = {c.x, c.y, 0.0f, true};  // every point lands on (x, y)
    RunHealths({100.0f});
    EXPECT_EQ(BarDrawn(), c.drawn);
    EXPECT_EQ(StateBlocks(), c.drawn ? 1 : 0);
}

// Both axes run from 0 to 4096 with the ends included. Ordered comparisons with NaN are false, so
// asking whether a point lies inside keeps it out; a check for lying outside would let it through.
INSTANTIATE_TEST_SUITE_P(Cases, BarBoundsTest,
                         testing::Values(BoundsCase{"RightEdge", 4096.0f, 300.0f, true},
                                         BoundsCase{"TopEdge", 400.0f, 0.0f, true},
                                         BoundsCase{"Corners", 0.0f, 4096.0f, true},
                                         BoundsCase{"PastRight", 4096.5f, 300.0f, false},
                                         BoundsCase{"PastLeft", -0.5f, 300.0f, false},
                                         BoundsCase{"PastTop", 400.0f, -0.25f, false},
                                         BoundsCase{"PastBottom", 400.0f, 4097.0f, false},
                                         BoundsCase{"NaN", kNaN, 300.0f, false}),
                         [](const testing::TestParamInfo<BoundsCase>& info) {
                             return info.param.name;
                         });

struct NoBarCase {
    const char* name;
    bool enabled;
    float health;
    bool accept;
};

void PrintTo(const NoBarCase& c, std::ostream* os) { *os << c.name; }

class NoBarTest : public FrameDriverTest, public testing::WithParamInterface<NoBarCase> {};

TEST_P(NoBarTest, CreatesNoStateBlockWithoutABar) {
    const NoBarCase& c = GetParam();
    HealthBarSettings.Enabled = c.enabled;
    host.projection.accept = c.accept;
    RunHealths({c.health});
    EXPECT_TRUE(DrawCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoBarTest,
                         testing::Values(NoBarCase{"Disabled", false, 100.0f, true},
                                         NoBarCase{"Dead", true, 0.0f, true},
                                         NoBarCase{"Rejected", true, 100.0f, false}),
                         [](const testing::TestParamInfo<NoBarCase>& info) {
                             return info.param.name;
                         });

TEST_F(FrameDriverTest, PopupPassRunsInItsOwnStateBlockWhilePopupsLive) {
    Aim(nullptr);
    Frame();
    EXPECT_EQ(StateBlocks(), 0);  // an empty list gets no state block

    // One entry is enough to start the pass. Its text does not go through the device's own drawing
    // calls, so just the render setup stands between creating the block and applying it.
    PopupList.push_back(Popup{});
    Frame();
    std::vector<DeviceMethod> methods;
    for (const DeviceCall& call : DrawCalls()) {
        methods.push_back(call.method);
    }
    RecordingDevice reference;
    SetupOverlayRenderState(&reference);
    std::vector<DeviceMethod> expected = {DeviceMethod::CreateStateBlock};
    for (const DeviceCall& call : reference.Calls()) {
        expected.push_back(call.method);
    }
    expected.push_back(DeviceMethod::StateBlockApply);
    expected.push_back(DeviceMethod::StateBlockRelease);
    EXPECT_EQ(methods, expected);
    EXPECT_EQ(device.LiveStateBlocks(), 0);
}

TEST_F(FrameDriverTest, DisabledPopupsAreTrackedButNeitherSpawnedNorPassed) {
    DamagePopupSettings.Enabled = false;
    HealthBarSettings.Enabled = false;
    PopupList.push_back(Popup{});  // left over from before
    RunHealths({100.0f, 60.0f});
    EXPECT_EQ(PopupList.size(), 1u);
    // Tracking goes on, so the reference stays current and the 40 lost meanwhile is not held over
    // for later.
    EXPECT_EQ(TargetTracker.prevHealth, 60.0f);
    EXPECT_EQ(StateBlocks(), 0);
}

TEST_F(FrameDriverTest, AStateBlockThatFailsSkipsItsPassAndLeavesTheDeviceAlone) {
    device.failCreateStateBlock = true;
    RunHealths({100.0f, 60.0f});
    // Both passes tried, neither touched the device; tracking went on.
    std::vector<DeviceMethod> methods;
    for (const DeviceCall& call : DrawCalls()) {
        methods.push_back(call.method);
    }
    // Both entries belong to the second frame: one from the bar, one from the popup that the loss
    // of 40 spawned. Without a block nothing could put the game's render state back, so a pass has
    // to end before it sets any.
    EXPECT_EQ(methods, std::vector<DeviceMethod>(2, DeviceMethod::CreateStateBlock));
    EXPECT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(device.LiveStateBlocks(), 0);
}

// The heaviest frame: three full rows and live popups.
TEST_F(FrameDriverTest, AFrameTakesAtMostTwoStateBlocksAndNineRectangles) {
    host.SetArmour(target, 200.0f);
    RunHealths({250.0f, 240.0f});
    ASSERT_FALSE(PopupList.empty());
    EXPECT_EQ(StateBlocks(), 2);
    EXPECT_EQ(device.CountOf(DeviceMethod::DrawPrimitiveUP), 9);
    EXPECT_EQ(device.CountOf(DeviceMethod::StateBlockRelease), 2);
    EXPECT_EQ(device.LiveStateBlocks(), 0);
}

// The device is asked before anything is drawn, popup objects or not: a lost
// device gets no bar, and a popup spawned meanwhile neither ages nor makes
// the popup objects until the device is back.
TEST_F(FrameDriverTest, ALostDeviceWithoutPopupObjectsGetsNothingDrawn) {
    RunHealths({100.0f});
    ASSERT_TRUE(BarDrawn());
    host.SetHealth(target, 60.0f);
    for (const HRESULT level : {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}) {
        device.cooperativeLevel = level;
        Frame();
        ASSERT_EQ(device.Calls().size(), 1u) << std::hex << level;
        EXPECT_EQ(device.Calls().front().method, DeviceMethod::TestCooperativeLevel);
        // Still one popup after the second lost frame: the tracker took 60 as its reference in the
        // first, so the same loss is not counted again.
        ASSERT_EQ(PopupList.size(), 1u);
        EXPECT_EQ(PopupList[0].age, 0.0f);
    }
    EXPECT_EQ(FakeD3dx().fontCreations, 0);
    EXPECT_EQ(FakeD3dx().spriteCreations, 0);

    device.cooperativeLevel = D3D_OK;
    Frame();
    EXPECT_TRUE(BarDrawn());
    EXPECT_EQ(StateBlocks(), 2);
    // 16 and not 48: the clock sample moves on during the two lost frames, so the first frame
    // drawn measures its own gap alone.
    EXPECT_EQ(PopupList[0].age, 16.0f);
    // Nothing existed to be told of the loss, so nothing is told of the reset.
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontOnLostDevice), 0);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontOnResetDevice), 0);
}

// A lost device: the game can only Reset it once the popup fonts and sprite
// have let go of their device resources, and nothing may be drawn meanwhile.
class DeviceLossTest : public FrameDriverTest {
protected:
    // A target at full health, one live popup, and a first frame on a
    // working device that makes the popup fonts.
    DeviceLossTest() {
        Popup popup{};
        popup.amount = 5.0f;
        popup.scale = 1.0f;
        PopupList.push_back(popup);
        // Leaves the popup at an age of 16 and the target's reference at 100, which the tests
        // below build on.
        RunHealths({100.0f});
    }

    // Rounds of notices so far: each tells both fonts and the sprite.
    static int Notices(D3dxMethod font, D3dxMethod sprite) {
        // A running total, as the D3DX log covers the whole test. Two fonts and one sprite hear of
        // an event together, so a round that misses one of them breaks the two-to-one ratio and
        // fails here, whichever test asks.
        const int fonts = FakeD3dx().CountOf(font);
        EXPECT_EQ(fonts, 2 * FakeD3dx().CountOf(sprite));
        return FakeD3dx().CountOf(sprite);
    }
    static int LostNotices() {
        return Notices(D3dxMethod::FontOnLostDevice, D3dxMethod::SpriteOnLostDevice);
    }
    static int ResetNotices() {
        return Notices(D3dxMethod::FontOnResetDevice, D3dxMethod::SpriteOnResetDevice);
    }
    static int TextsDrawn() { return FakeD3dx().CountOf(D3dxMethod::FontDrawText); }
};

// The four lists run side by side, one entry a frame, and the test indexes them by the length of
// levels, so they need the same length. The notice counts are totals: {1, 1, 2} means a second
// loss in the third frame.
struct LossCase {
    const char* name;
    std::vector<HRESULT> levels;  // what the device answers, one frame each
    std::vector<bool> drawn;
    std::vector<int> lostNotices;  // rounds so far
    std::vector<int> resetNotices;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class DeviceLossSequenceTest : public DeviceLossTest,
                               public testing::WithParamInterface<LossCase> {};

TEST_P(DeviceLossSequenceTest, NotifiesOncePerLossAndResetAndDrawsNothingWhileLost) {
    const LossCase& c = GetParam();
    ASSERT_EQ(PopupList.size(), 1u);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        device.cooperativeLevel = c.levels[i];
        const float age = PopupList[0].age;
        const int texts = TextsDrawn();
        Frame();
        EXPECT_EQ(device.CountOf(DeviceMethod::TestCooperativeLevel), 1) << "frame " << i;
        EXPECT_EQ(BarDrawn(), c.drawn[i]) << "frame " << i;
        EXPECT_EQ(StateBlocks(), c.drawn[i] ? 2 : 0) << "frame " << i;
        EXPECT_EQ(TextsDrawn() > texts, c.drawn[i]) << "frame " << i;
        // Popups age only in frames that draw them.
        EXPECT_EQ(PopupList[0].age, c.drawn[i] ? age + 16.0f : age) << "frame " << i;
        EXPECT_EQ(LostNotices(), c.lostNotices[i]) << "frame " << i;
        EXPECT_EQ(ResetNotices(), c.resetNotices[i]) << "frame " << i;
    }
    EXPECT_EQ(FakeD3dx().fontCreations, 2);  // never re-created on the same device
    EXPECT_EQ(FakeD3dx().LiveObjects(), 3);
}

constexpr HRESULT kOk = D3D_OK;
constexpr HRESULT kLost = D3DERR_DEVICELOST;
constexpr HRESULT kNotReset = D3DERR_DEVICENOTRESET;
constexpr HRESULT kOtherError = D3DERR_DRIVERINTERNALERROR;

// In LostThenBack the first failing frame sends the lost round and the next two send nothing; the
// first D3D_OK sends the reset round and draws in the same frame. NotResetStraightAway counts as a
// loss of its own, since D3DERR_DEVICELOST may fall between two frames. A driver error alone is
// not a loss, so frames go on drawing, but after a loss it is no recovery either: nothing is drawn
// and the reset round waits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLossSequenceTest,
    testing::Values(
        LossCase{"LostThenBack",
                 {kLost, kLost, kNotReset, kOk, kOk},
                 {false, false, false, true, true},
                 {1, 1, 1, 1, 1},
                 {0, 0, 0, 1, 1}},
        LossCase{"NotResetStraightAway", {kNotReset, kOk}, {false, true}, {1, 1}, {0, 1}},
        LossCase{"LostTwice",
                 {kLost, kOk, kLost, kNotReset, kOk},
                 {false, true, false, false, true},
                 {1, 1, 2, 2, 2},
                 {0, 1, 1, 1, 2}},
        // Only D3D_OK brings lost objects back.
        LossCase{"OtherFailureWhileLost",
                 {kLost, kOtherError, kOk},
                 {false, false, true},
                 {1, 1, 1},
                 {0, 0, 1}},
        LossCase{"OtherFailureAlone", {kOtherError, kOk}, {true, true}, {0, 0}, {0, 0}}),
    [](const testing::TestParamInfo<LossCase>& info) { return info.param.name; });

TEST_F(DeviceLossTest, TellsThePluginsOwnObjects) {
    device.cooperativeLevel = D3DERR_DEVICELOST;
    Frame();
    // Counts can't tell which objects were told, so the recorded pointers are compared with the
    // plug-in's globals, the fonts in the order of their notices.
    const auto fonts = FakeD3dx().CallsOf(D3dxMethod::FontOnLostDevice);
    const auto sprites = FakeD3dx().CallsOf(D3dxMethod::SpriteOnLostDevice);
    ASSERT_EQ(fonts.size(), 2u);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(fonts[0].object, PopupFont.font);
    EXPECT_EQ(fonts[1].object, VehiclePopupFont.font);
    EXPECT_EQ(sprites[0].object, PopupSprite);
}

TEST_F(DeviceLossTest, WhileLostTheTargetIsStillFollowed) {
    device.cooperativeLevel = D3DERR_DEVICELOST;
    host.SetHealth(target, 60.0f);
    Frame();
    // The constructor's popup is entry 0, so the hit taken while the device is lost lands in entry
    // 1. It keeps age 0 until a frame draws it, and so appears from its beginning.
    ASSERT_EQ(PopupList.size(), 2u);
    EXPECT_EQ(PopupList[1].amount, 40.0f);
    EXPECT_EQ(PopupList[1].age, 0.0f);
    EXPECT_EQ(TargetTracker.prevHealth, 60.0f);

    device.cooperativeLevel = D3D_OK;
    Frame();
    EXPECT_EQ(PopupList[1].age, 16.0f);
    EXPECT_TRUE(BarDrawn());
}

TEST_F(DeviceLossTest, ANewDeviceGetsNewObjectsInsteadOfAReset) {
    device.cooperativeLevel = D3DERR_DEVICELOST;
    Frame();
    ASSERT_EQ(LostNotices(), 1);

    RecordingDevice replacement;
    // The old objects belong to the lost device and can't be used with another, so they are
    // released and made anew; a reset notice would go to objects bound to the wrong device.
    host.SetDevice(&replacement);
    Frame();
    EXPECT_EQ(ResetNotices(), 0);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontRelease), 2);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteRelease), 1);
    ASSERT_EQ(FakeD3dx().fonts.size(), 4u);
    EXPECT_EQ(FakeD3dx().fonts[2]->creation.device, &replacement);
    EXPECT_EQ(FakeD3dx().fonts[3]->creation.device, &replacement);
    EXPECT_EQ(FakeD3dx().sprites.back()->device, &replacement);
    // 16 from the constructor's frame and 16 from this one; the lost frame between them added
    // nothing.
    EXPECT_EQ(PopupList[0].age, 32.0f);  // drawn on the new device
    EXPECT_EQ(replacement.CountOf(DeviceMethod::CreateStateBlock), 2);

    // The new objects were never lost: nothing to reset.
    replacement.ClearCalls();
    Frame();
    EXPECT_EQ(replacement.CountOf(DeviceMethod::TestCooperativeLevel), 1);
    EXPECT_EQ(ResetNotices(), 0);
    EXPECT_EQ(LostNotices(), 1);
    // Two fonts and a sprite again: the second frame on the new device made nothing more.
    EXPECT_EQ(FakeD3dx().LiveObjects(), 3);
}

}  // namespace
}  // namespace lumora
