// The target's health bar as it reaches the screen: the device calls the real
// plug-in makes on Wine's Direct3D 9, and the pixels of the saved frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/image_checks.h"
#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// A level camera at the origin looking along +y with a 90 degree view: a
// point at height 0 projects onto the horizon, y = 300, and one straight
// ahead onto x = 400. The world isn't drawn, only sky above and ground below.
const char* const kPlainView =
    "load Lumora.asi\n"
    "world off\n"
    "camera 0 0 0 0 90\n";

// src over dst with alpha a (0..255), as the overlay's blend state does.
Rgb Blend(const Rgb& dst, const Rgb& src, int alpha) {
    auto mix = [alpha](int d, int s) {
        return static_cast<int>(std::lround((s * alpha + d * (255 - alpha)) / 255.0));
    };
    return Rgb{mix(dst.r, src.r), mix(dst.g, src.g), mix(dst.b, src.b)};
}

Rgb FromArgb(std::uint32_t color) {
    return Rgb{static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
               static_cast<int>(color & 0xFF)};
}

void ExpectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, 2) << where;
    EXPECT_NEAR(actual.g, expected.g, 2) << where;
    EXPECT_NEAR(actual.b, expected.b, 2) << where;
}

class HealthBarOnScreen : public testing::Test {
protected:
    void SetUp() override { game_.InstallPlugin(); }
    SimHostGame game_;
};

TEST_F(HealthBarOnScreen, DrawsTheWorkedLayoutAtItsScreenPoint) {
    // The bar point, 1.15 above the ped's position, lands on (400, 300).
    const RunResult run = game_.Run(std::string(kPlainView) +
                                    "frame\n"
                                    "save empty.png\n"
                                    "ped t at 0 10 -1.15 health 60\n"
                                    "target t\n"
                                    "frame\n"
                                    "save bar.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const DeviceFrame* frame = run.Frame(2);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::string> stateSetup = {
        "CreateStateBlock 1 hr=0x0",  "SetRenderState 7 0",         "SetRenderState 14 0",
        "SetRenderState 27 1",        "SetRenderState 19 5",        "SetRenderState 20 6",
        "SetRenderState 137 0",       "SetRenderState 22 1",        "SetRenderState 168 15",
        "SetRenderState 174 0",       "SetRenderState 52 0",        "SetTexture 0 null",
        "SetTextureStageState 0 1 1", "SetTextureStageState 0 4 1", "SetTexture 1 null",
        "SetTextureStageState 1 1 1", "SetTextureStageState 1 4 1", "SetTexture 2 null",
        "SetTextureStageState 2 1 1", "SetTextureStageState 2 4 1", "SetTexture 3 null",
        "SetTextureStageState 3 1 1", "SetTextureStageState 3 4 1", "SetTextureStageState 0 1 2",
        "SetTextureStageState 0 2 0", "SetTextureStageState 0 4 2", "SetTextureStageState 0 5 0",
        "SetPixelShader null",        "SetVertexShader null"};
    // The device is asked first; the bar's pass follows.
    ASSERT_GE(frame->calls.size(), stateSetup.size() + 1);
    EXPECT_EQ(frame->calls.front(), "TestCooperativeLevel hr=0x0");
    EXPECT_EQ(std::vector<std::string>(frame->calls.begin() + 1,
                                       frame->calls.begin() + 1 + stateSetup.size()),
              stateSetup);
    EXPECT_EQ(frame->calls.back(), "StateBlock.Release refs=0");
    EXPECT_EQ(frame->calls[frame->calls.size() - 2], "StateBlock.Apply");
    EXPECT_EQ(frame->Count("SetFVF"), 3);

    const std::vector<DrawnRect> rects = frame->Rects();
    ASSERT_EQ(rects.size(), 3u);
    auto expectRect = [](const DrawnRect& r, float l, float t, float rt, float b,
                         std::uint32_t color) {
        EXPECT_FLOAT_EQ(r.left, l);
        EXPECT_FLOAT_EQ(r.top, t);
        EXPECT_FLOAT_EQ(r.right, rt);
        EXPECT_FLOAT_EQ(r.bottom, b);
        EXPECT_EQ(r.color, color) << std::hex << r.color;
    };
    expectRect(rects[0], 368, 275, 432, 286, 0xFF000000);  // border
    expectRect(rects[1], 370, 277, 430, 284, 0xFF141414);  // background, its 180 alpha replaced
    expectRect(rects[2], 370, 277, 406, 284, 0xFF23B923);  // 60 % of the width, high health

    const Image before = run.SavedFrame("empty.png");
    const Image bar = run.SavedFrame("bar.png");
    ASSERT_EQ(bar.width, 800);
    ASSERT_EQ(bar.height, 600);
    const Rgb sky = before.At(400, 280);
    ExpectNear(bar.At(369, 280), Rgb{0, 0, 0}, "left border");
    ExpectNear(bar.At(400, 276), Rgb{0, 0, 0}, "top border");
    ExpectNear(bar.At(380, 280), Rgb{35, 185, 35}, "fill");
    ExpectNear(bar.At(420, 280), Rgb{20, 20, 20}, "background right of the fill");
    ExpectNear(bar.At(366, 280), sky, "left of the bar");
    ExpectNear(bar.At(400, 288), sky, "below the bar");
}

TEST_F(HealthBarOnScreen, FadesWithDistanceAndVanishesBeforeMaxDist) {
    // The target stands level with the camera, so its distance is its y.
    struct Step {
        float distance;
        int alpha;  // -1: no bar at all
    };
    const std::vector<Step> steps = {{20.0f, 255}, {35.0f, 255}, {42.5f, 127},
                                     {49.4f, 10},  {49.5f, -1},  {50.0f, -1}};
    std::string scenario = std::string(kPlainView) + "ped t at 0 20 0 health 100\ntarget t\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        scenario += "ped t at 0 " + std::to_string(steps[i].distance) + " 0\nframe\nsave d" +
                    std::to_string(i) + ".png\n";
    }
    const RunResult run = game_.Run(scenario);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "at " + std::to_string(steps[i].distance) + " m";
        const DeviceFrame* frame = run.Frame(static_cast<int>(i) + 1);
        ASSERT_NE(frame, nullptr) << where;
        if (steps[i].alpha < 0) {
            EXPECT_EQ(frame->Count("CreateStateBlock"), 0) << where;
            continue;
        }
        const std::vector<DrawnRect> rects = frame->Rects();
        ASSERT_EQ(rects.size(), 3u) << where;
        for (const DrawnRect& rect : rects) {
            EXPECT_EQ(static_cast<int>(rect.color >> 24), steps[i].alpha) << where;
        }
    }

    // At 42.5 m the three layers blend over the sky at alpha 127.
    const Image image = run.SavedFrame("d2.png");
    const DrawnRect fill = run.Frame(3)->Rects()[2];
    const int x = static_cast<int>(fill.left) + 4;
    const int y = static_cast<int>((fill.top + fill.bottom) / 2);
    const Rgb sky = run.SavedFrame("d4.png").At(x, y);
    const Rgb expected = Blend(Blend(Blend(sky, FromArgb(0x000000), 127), FromArgb(0x141414), 127),
                               FromArgb(0x23B923), 127);
    ExpectNear(image.At(x, y), expected, "blended fill at 42.5 m");
}

TEST_F(HealthBarOnScreen, AHitPutsAPopupInTheList) {
    const RunResult run = game_.Run(std::string(kPlainView) +
                                    "ped t at 0 10 -1.15 health 100\n"
                                    "target t\n"
                                    "frame\n"
                                    "ped t health 60\n"
                                    "frame\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Only the bar's pass in the first frame; the hit adds the popup pass.
    EXPECT_EQ(run.Frame(1)->Count("CreateStateBlock"), 1);
    EXPECT_EQ(run.Frame(2)->Count("CreateStateBlock"), 2);
    EXPECT_EQ(run.Frame(2)->Rects()[2].right, 370.0f + 36.0f);
}

// No popup has been shown, so no popup object exists to notice the loss: the
// device is asked all the same, and the bar waits until it is usable again.
TEST_F(HealthBarOnScreen, WaitsForALostDeviceBeforeAnyPopupExists) {
    const RunResult run = game_.Run(std::string(kPlainView) +
                                    "frame\n"
                                    "save empty.png\n"
                                    "ped t at 0 10 -1.15 health 100\n"
                                    "target t\n"
                                    "cooperative-level lost\n"
                                    "frame\n"
                                    "save lost.png\n"
                                    "cooperative-level ok\n"
                                    "frame\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DeviceFrame* lost = run.Frame(2);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->calls, std::vector<std::string>{"TestCooperativeLevel hr=0x88760868"});
    const Image empty = run.SavedFrame("empty.png");
    EXPECT_EQ(FindChanges(run.SavedFrame("lost.png"), empty, 40).count, 0);
    EXPECT_EQ(run.Frame(3)->Count("CreateStateBlock"), 1);
    EXPECT_EQ(run.Frame(3)->Rects().size(), 3u);
}

}  // namespace
}  // namespace lumora::e2e
