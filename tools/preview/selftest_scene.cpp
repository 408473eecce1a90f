#include "preview/selftest_scene.h"

#include <iterator>

namespace preview {
namespace {

// The tick count the plug-in seeds its random numbers with, in both runs.
constexpr int kSeedTickCount = 20100607;

constexpr int kVehicles = 8;

// The hits on the target in turn, in tenths: whole and with a fraction,
// small to large, so that the numbers' texts vary in length and use every
// character a number can show.
constexpr int kHitTenths[] = {30, 75, 120, 15, 250, 5, 90, 185, 40, 310, 66};

// "91.5" for 915 tenths, written without the C library's locale.
std::string Tenths(int tenths) {
    const std::string whole = std::to_string(tenths / 10);
    return tenths % 10 == 0 ? whole : whole + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string SelfTestScene() {
    std::string scene =
        "# self-test: a fight, with numbers over the target and over vehicles\n"
        "record off\n"
        "tick-count " +
        std::to_string(kSeedTickCount) +
        "\n"
        "load Lumora.asi\n"
        "scenery on\n"
        "clock-step 33\n"
        "camera 0 0 1.6 0 70\n"
        "ped player at 0 -1 1\n"
        "ped target at 0.8 9 1 health 100\n"
        "target target\n";
    // Parked across the street, 8 to 29 m away: all within the vehicle
    // numbers' range.
    for (int v = 1; v <= kVehicles; ++v) {
        const int x = (v % 2 == 0 ? 1 : -1) * (2 + v % 3 * 2);
        scene += "vehicle v" + std::to_string(v) + " at " + std::to_string(x) + " " +
                 std::to_string(5 + v * 3) + " 0.5 health 1000\n";
    }
    int healthTenths = 1000;
    int hit = 0;
    int vehicleDamage[kVehicles + 1] = {};
    for (int frame = 1; frame <= kSelfTestFrames; ++frame) {
        // A hit every other frame, and the target healed before it can die.
        if (frame % 2 == 0) {
            healthTenths -= kHitTenths[hit++ % std::size(kHitTenths)];
            if (healthTenths < 350) {
                healthTenths = 1000;
            }
            scene += "ped target health " + Tenths(healthTenths) + "\n";
        }
        // A vehicle hurt in the frames between, each in turn.
        if (frame % 2 == 1) {
            const int v = frame / 2 % kVehicles + 1;
            vehicleDamage[v] += 40 + frame % 7 * 5;
            scene += "vehicle v" + std::to_string(v) + " health " +
                     std::to_string(1000 - vehicleDamage[v]) + "\n";
        }
        scene += "frame\n";
    }
    return scene;
}

}  // namespace preview
