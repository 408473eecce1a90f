// Damage numbers as they reach the screen: the real plug-in, Wine's D3DX
// fonts, and the pixels of the saved frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "e2e/image_checks.h"
#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// A level camera at the origin looking along +y, nothing drawn but sky and
// ground. The target's popups start at its head point, 1.65 m above its
// position: with the target at (0, 10, -1.15) that is (400, 280) on screen.
constexpr double kAnchorX = 400.0;
constexpr double kAnchorY = 280.0;
constexpr int kChanged = 40;
// Wine's D3DX font samples mip levels it never fills, so text drawn at a
// sprite scale much below 0.6 fades out there (Windows honours the font's
// single mip level). The checks below look at popups from 160 ms on, when
// they have grown to full size.

// Frame 1 is saved as the reference, without any overlay. Frame 3 spawns a
// popup of 12 (health 100 -> 88) and draws it at age 16 ms; after that the
// target is let go, so only the popup is drawn, at age 16 * (f - 2) in frame f.
const char* const kHitThenLetGo =
    "load Lumora.asi\n"
    "world off\n"
    "camera 0 0 0 0 90\n"
    "frame\n"
    "save reference.png\n"
    "ped t at 0 10 -1.15 health 100\n"
    "target t\n"
    "frame\n"
    "ped t health 88\n"
    "frame\n"
    "target none\n";

std::string HitScenario(const std::vector<int>& savedAges, int lastFrame) {
    std::string scenario = kHitThenLetGo;
    int frame = 3;
    for (const int age : savedAges) {
        const int wanted = age / 16 + 2;
        if (wanted > frame) {
            scenario += "frame " + std::to_string(wanted - frame) + "\n";
            frame = wanted;
        }
        scenario += "save age" + std::to_string(age) + ".png\n";
    }
    if (lastFrame > frame) {
        scenario += "frame " + std::to_string(lastFrame - frame) + "\n";
    }
    scenario += "save last.png\n";
    return scenario;
}

struct PopupTrack {
    RunResult run;
    std::map<int, ChangedRegion> atAge;  // what changed against the reference frame
    std::map<int, Image> images;
};

PopupTrack TrackPopup(const std::string& settings, const std::vector<int>& ages, int lastFrame) {
    SimHostGame game;
    game.InstallPlugin();
    game.WriteFile("Lumora.ini", settings);
    PopupTrack track;
    track.run = game.Run(HitScenario(ages, lastFrame));
    EXPECT_EQ(track.run.exitCode, 0) << track.run.output;
    const Image reference = track.run.SavedFrame("reference.png");
    for (const int age : ages) {
        track.images[age] = track.run.SavedFrame("age" + std::to_string(age) + ".png");
        track.atAge[age] = FindChanges(track.images[age], reference, kChanged);
    }
    return track;
}

TEST(DamagePopupOnScreen, RisesFromTheHeadOutlinedAndIsGoneAfterItsLife) {
    // The settings file the plug-in writes itself: white numbers for hits up to
    // 30, a black outline of size 2, the default wobbling rise at 0.35 px/ms.
    SimHostGame game;
    game.InstallPlugin();
    const std::vector<int> ages = {16, 160, 320, 480};
    const RunResult run = game.Run(HitScenario(ages, 80));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Image reference = run.SavedFrame("reference.png");

    double previousY = 1e9;
    for (const int age : ages) {
        const Image image = run.SavedFrame("age" + std::to_string(age) + ".png");
        // Above the bar's rows, which the popup crosses in its first frames.
        const ChangedRegion text = FindChanges(image, reference, kChanged, 0, 0, 800, 260);
        const std::string where = "at age " + std::to_string(age);
        if (age == 16) {
            continue;  // still overlapping the bar
        }
        ASSERT_GT(text.count, 40) << where;
        EXPECT_NEAR(text.centerY, kAnchorY - 0.35 * age, 8.0) << where;
        EXPECT_NEAR(text.centerX, kAnchorX, 24.0) << where;  // the sway is at most 16 px
        EXPECT_LT(text.centerY, previousY) << where;
        previousY = text.centerY;
        // White text inside a near-black outline (alpha 220 over the sky). The
        // strokes of "-12" at size 18 are one or two pixels wide, so how many
        // come out pure white (15 to 18 seen) depends on where the random sway
        // puts them between pixels.
        EXPECT_GE(CountNear(image, text, Rgb{255, 255, 255}, 30), 10) << where;
        EXPECT_GT(CountNear(image, text, Rgb{16, 19, 24}, 24), 30) << where;
    }
    // Three passes: the bar, then the bar and the popup, then the popup alone.
    EXPECT_EQ(run.Frame(2)->Count("CreateStateBlock"), 1);
    EXPECT_EQ(run.Frame(3)->Count("CreateStateBlock"), 2);
    EXPECT_EQ(run.Frame(4)->Count("CreateStateBlock"), 1);
    // Age 1200 is reached in frame 77, which draws nothing; the pass of frame
    // 78 drops it, and from frame 79 on there is no pass at all.
    EXPECT_EQ(run.Frame(77)->Count("CreateStateBlock"), 1);
    EXPECT_EQ(run.Frame(78)->Count("CreateStateBlock"), 1);
    EXPECT_EQ(run.Frame(79)->Count("CreateStateBlock"), 0);
    EXPECT_EQ(FindChanges(run.SavedFrame("last.png"), reference, kChanged).count, 0);
}

TEST(DamagePopupOnScreen, DrawsNothingWhileTheDeviceIsLostAndComesBackAfterItsReset) {
    SimHostGame game;
    game.InstallPlugin();
    // The fonts and sprite exist from frame 3 on.
    const RunResult run = game.Run(std::string(kHitThenLetGo) +
                                   "cooperative-level not-reset\n"
                                   "frame\n"  // 4: lost, as after an alt-tab
                                   "save lost.png\n"
                                   "frame\n"
                                   "reset\n"
                                   "cooperative-level ok\n"
                                   "frame 8\n"  // 6..13: usable again
                                   "save back.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // While lost: the device's state is asked for and D3DX is told (the
    // sprite gives back the state block it holds); nothing is drawn.
    for (const int number : {4, 5}) {
        const DeviceFrame* lost = run.Frame(number);
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->calls.front(), "TestCooperativeLevel hr=0x88760869") << number;
        EXPECT_EQ(lost->Count("CreateStateBlock"), 0) << number;
        EXPECT_EQ(lost->Count("DrawPrimitiveUP"), 0) << number;
    }
    EXPECT_EQ(run.Frame(4)->Count("StateBlock.Release"), 1);
    EXPECT_EQ(run.Frame(5)->Count("StateBlock.Release"), 0);  // told once only
    ASSERT_EQ(run.LogLines("reset ").size(), 1u);
    EXPECT_EQ(run.LogLines("reset ")[0], "reset hr=0x0");

    const Image reference = run.SavedFrame("reference.png");
    EXPECT_EQ(FindChanges(run.SavedFrame("lost.png"), reference, kChanged).count, 0);
    // The popup is back, aged only by the frames that drew it: 10 x 16 ms.
    const ChangedRegion back = FindChanges(run.SavedFrame("back.png"), reference, kChanged);
    EXPECT_GT(back.count, 40);
    EXPECT_NEAR(back.centerY, kAnchorY - 0.35 * 160, 10.0);
}

// The popup of one hit in one animation style, slowed to 0.1 px/ms so that
// every style stays on screen, at these ages. The bar is gone from age 160
// on; 16 ms is only used for fading.
const std::vector<int> kModeAges = {16, 160, 320, 480, 640, 800, 960};

struct ModeTrack {
    PopupTrack track;

    // Where the popup is at an age; it must be on screen then.
    const ChangedRegion& Seen(int age) const {
        const ChangedRegion& region = track.atAge.at(age);
        EXPECT_GT(region.count, 20) << "nothing drawn at age " << age;
        return region;
    }
    // Its offset from the anchor at an age.
    double Dx(int age) const { return Seen(age).centerX - kAnchorX; }
    double Dy(int age) const { return Seen(age).centerY - kAnchorY; }
};

ModeTrack TrackMode(int animMode) {
    return ModeTrack{
        TrackPopup(SettingsWith({{{"DamagePopup", "AnimMode"}, std::to_string(animMode)},
                                 {{"DamagePopup", "FloatSpeed"}, "0.1"}}),
                   kModeAges, 64)};
}

TEST(AnimationModes, UpRisesStraightAtFloatSpeed) {
    const ModeTrack t = TrackMode(0);
    ASSERT_EQ(t.track.run.exitCode, 0);
    for (const int age : {160, 480, 800}) {
        EXPECT_NEAR(t.Dx(age), t.Dx(160), 2.0) << age;
        EXPECT_NEAR(t.Dy(age), -0.1 * age, 8.0) << age;
    }
}

TEST(AnimationModes, UpWobbleRisesAtFloatSpeedSwayingSideways) {
    const ModeTrack t = TrackMode(1);
    ASSERT_EQ(t.track.run.exitCode, 0);
    double least = 1e9;
    double most = -1e9;
    for (const int age : {160, 320, 480, 640, 800, 960}) {
        EXPECT_NEAR(t.Dy(age), -0.1 * age, 8.0) << age;
        least = std::min(least, t.Dx(age));
        most = std::max(most, t.Dx(age));
    }
    EXPECT_GT(most - least, 4.0);  // an amplitude of at least 5 px
    EXPECT_LT(most - least, 36.0);
}

// Drifts to one side (-1 left, +1 right), rises, then falls back under its pull.
void ExpectArc(const ModeTrack& t, double side) {
    for (const int age : {320, 640, 960}) {
        EXPECT_NEAR(t.Dx(age) - t.Dx(160), side * 0.13 * (age - 160), 8.0) << age;
    }
    EXPECT_NEAR(t.Dy(320), -0.16 * 320 + 0.0002 * 320 * 320, 8.0);
    EXPECT_LT(t.Dy(320), 0.0);        // above its start while rising
    EXPECT_GT(t.Dy(960), t.Dy(640));  // on its way down again
}

TEST(AnimationModes, ArcLeftDriftsLeftRisesAndFallsBack) {
    const ModeTrack t = TrackMode(2);
    ASSERT_EQ(t.track.run.exitCode, 0);
    ExpectArc(t, -1.0);
}

TEST(AnimationModes, ArcRightDriftsRightRisesAndFallsBack) {
    const ModeTrack t = TrackMode(3);
    ASSERT_EQ(t.track.run.exitCode, 0);
    ExpectArc(t, 1.0);
}

TEST(AnimationModes, ExplodeFliesOutAlongOneDirectionThenFalls) {
    const ModeTrack t = TrackMode(4);
    ASSERT_EQ(t.track.run.exitCode, 0);
    // Its flight without the fall, which pulls it down by 0.00035 age^2.
    auto flight = [&](int age) { return t.Dy(age) - 0.00035 * age * age; };
    const double d160 = std::hypot(t.Dx(160), flight(160));
    const double d480 = std::hypot(t.Dx(480), flight(480));
    EXPECT_NEAR(d480 / d160, 3.0, 0.5);  // constant speed along its direction
    EXPECT_GT(d160, 0.28 * 160 * 0.6 - 8);
    EXPECT_LT(d160, 0.28 * 160 + 8);
    EXPECT_LE(flight(160), 8.0);  // never aimed down the screen
    // The direction is drawn at random, from straight up to flat sideways; a
    // popup that has clearly gone sideways stays on its side.
    if (std::abs(t.Dx(480)) > 12.0) {
        EXPECT_EQ(t.Dx(160) > 0.0, t.Dx(480) > 0.0);
    }
}

TEST(AnimationModes, RisingFadeRisesThreeTimesAsFastAndFadesAllAlong) {
    const ModeTrack t = TrackMode(5);
    ASSERT_EQ(t.track.run.exitCode, 0);
    for (const int age : {160, 320, 480}) {
        EXPECT_NEAR(t.Dy(age), -0.3 * age, 8.0) << age;
    }
    EXPECT_LT(Brightest(t.track.images.at(480), t.Seen(480)) + 20,
              Brightest(t.track.images.at(160), t.Seen(160)));
}

}  // namespace
}  // namespace lumora::e2e
