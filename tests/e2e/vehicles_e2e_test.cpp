// Vehicle damage numbers as they reach the screen.
#include <gtest/gtest.h>

#include <string>

#include "e2e/image_checks.h"
#include "e2e/simhost_run.h"
#include "settings/settings_file.h"

namespace lumora::e2e {
namespace {

TEST(VehiclePopupOnScreen, ShowsASmallGreyNumberOverTheDamagedVehicleOnly) {
    SimHostGame game;
    game.InstallPlugin();
    // Straight up and at full size, so the two kinds of popup compare directly.
    std::string settings(DefaultSettingsText);
    settings.replace(settings.find("AnimMode            = 1"), 23, "AnimMode            = 0");
    settings.replace(settings.find("DistanceScale       = 1"), 23, "DistanceScale       = 0");
    game.WriteFile("Lumora.ini", settings);

    // Vehicles all around the camera, some behind it; the numbers rise from
    // 1.6 m above a vehicle: (-8, 20, -1.1) shows at (240, 290), the player's
    // own car at (8, 20, -1.1) would show at (560, 290). The targeted ped's
    // popup starts at (400, 280).
    const RunResult run = game.Run(
        "load Lumora.asi\n"
        "world off\n"
        "camera 0 0 0 0 90\n"
        "vehicle hit at -8 20 -1.1 health 1000\n"
        "vehicle mine at 8 20 -1.1 health 1000\n"
        "vehicle behind at 0 -12 -1.1 health 800\n"
        "vehicle left at -25 5 -1.1 health 650\n"
        "vehicle far at 0 60 -1.1 health 1000\n"
        "player-vehicle mine\n"
        "ped t at 0 10 -1.15 health 100\n"
        "frame\n"
        "save reference.png\n"
        "target t\n"
        "frame\n"
        "vehicle hit health 975\n"
        "vehicle mine health 960\n"
        "vehicle behind health 700\n"
        "vehicle far health 500\n"
        "ped t health 75\n"
        "frame\n"
        "target none\n"
        "frame 9\n"
        "save risen.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const Image reference = run.SavedFrame("reference.png");
    const Image risen = run.SavedFrame("risen.png");
    const ChangedRegion vehicle = FindChanges(risen, reference, 40, 160, 0, 320, 600);
    const ChangedRegion ped = FindChanges(risen, reference, 40, 330, 0, 470, 600);
    const ChangedRegion mine = FindChanges(risen, reference, 40, 480, 0, 800, 600);

    ASSERT_GT(vehicle.count, 20);
    ASSERT_GT(ped.count, 20);
    EXPECT_EQ(mine.count, 0);  // the player's own vehicle is never tracked
    // Age 160 at 0.35 px/ms: 56 px above the point over the vehicle.
    EXPECT_NEAR(vehicle.centerY, 290.0 - 56.0, 8.0);
    EXPECT_NEAR(vehicle.centerX, 240.0, 16.0);

    // Grey (200,200,200) at the vehicle colour's alpha of 220, drawn over its
    // own dark outline (black at the same alpha over the sky): never white.
    const Rgb sky = reference.At(240, 234);
    auto over = [](int color, int below) { return (color * 220 + below * 35) / 255; };
    const Rgb outline{over(0, sky.r), over(0, sky.g), over(0, sky.b)};
    const Rgb grey{over(200, outline.r), over(200, outline.g), over(200, outline.b)};
    EXPECT_GT(CountNear(risen, vehicle, outline, 12), 20);
    EXPECT_GT(CountNear(risen, vehicle, grey, 30), 5);
    EXPECT_LE(Brightest(risen, vehicle), grey.r + 8);

    // The same text, "-25", in the smaller vehicle font.
    const double widthRatio = double(vehicle.right - vehicle.left) / (ped.right - ped.left);
    const double heightRatio = double(vehicle.bottom - vehicle.top) / (ped.bottom - ped.top);
    EXPECT_LT(widthRatio, 0.88);
    EXPECT_LT(heightRatio, 0.88);
}

}  // namespace
}  // namespace lumora::e2e
