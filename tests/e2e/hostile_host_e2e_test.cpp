// The real plug-in in a game that hands it values no sane game would: positions,
// health and armour that are not finite or absurdly large, a camera inside the
// target, the player as its own target, a projection that accepts nothing or
// anything, a vehicle pool that lies about itself, a screen of one pixel.
// Whatever it reads, the game must go on: no crash, every frame's call comes
// back with its result and the caller's registers, no device call fails, and
// once the values are sane again the overlay works as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// What the frames between the sane start and the sane end drew.
struct Drawn {
    int barRects = 0;             // the bar is drawn as rectangles
    std::set<std::string> texts;  // popup texts other than the sane start's
    std::vector<std::uint32_t> barColors;
};

struct HostileCase {
    std::string name;
    std::string scenario;                     // played between the sane start and the sane end
    std::function<void(const Drawn&)> check;  // checks of its own, if any
    std::string size = "64 48";
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// A small screen and no world: only the plug-in's work matters here. The
// target's hit (100 -> 80) and the vehicle's (1000 -> 950) leave popups of
// "-20" and "-50" alive through the hostile frames, so the fonts exist and
// the popup pass runs all along.
std::string SaneStart(const std::string& size) {
    return "size " + size +
           "\n"
           "load Lumora.asi\n"
           "world off\n"
           "camera 0 0 0 0 90\n"
           "ped t at 0 10 -1.15 health 100 armour 50\n"
           "vehicle v at 3 12 -1 health 1000\n"
           "target t\n"
           "frame\n"
           "ped t health 80\n"
           "vehicle v health 950\n"
           "frame\n"
           "log hostile-start\n";
}
const std::set<std::string> kSaneStartTexts = {"-20", "-50"};

// Everything sane again, then a hit of 40: its bar and its popup must show.
const char* const kSaneEnd =
    "log hostile-end\n"
    "projection camera\n"
    "camera 0 0 0 0 90\n"
    "pool on\n"
    "pool slots 200\n"
    "pool-array records on\n"
    "pool-array flags on\n"
    "ped t at 0 10 -1.15 health 100 armour 0\n"
    "target t\n"
    "frame\n"
    "ped t health 60\n"
    "frame\n";

void Add(Drawn& drawn, const DeviceFrame& frame) {
    for (const DrawnRect& rect : frame.Rects()) {
        ++drawn.barRects;
        drawn.barColors.push_back(rect.color);
    }
    for (const std::string& text : frame.Texts()) {
        if (kSaneStartTexts.count(text) == 0) {
            drawn.texts.insert(text);
        }
    }
}

// What the frames played between the two log lines drew.
Drawn DrawnBetween(const RunResult& run, const std::string& from, const std::string& to) {
    Drawn drawn;
    bool inside = false;
    for (const std::string& line : run.log) {
        if (line == from || line == to) {
            inside = line == from;
        } else if (inside && line.rfind("frame ", 0) == 0) {
            const DeviceFrame* frame = run.Frame(std::stoi(line.substr(6)));
            if (frame != nullptr) {
                Add(drawn, *frame);
            }
        }
    }
    return drawn;
}

class HostileHost : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileHost, TheGameGoesOnAndTheOverlayRecovers) {
    const HostileCase& c = GetParam();
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run(SaneStart(c.size) + c.scenario + kSaneEnd);
    const int frames = ExpectGameWentOn(run);
    ASSERT_EQ(run.LogLines("hostile-end").size(), 1u) << run.output;

    if (c.check) {
        c.check(DrawnBetween(run, "hostile-start", "hostile-end"));
    }
    // The last frame: the bar, and the new popup of 40 among the others.
    const DeviceFrame* last = run.Frame(frames);
    ASSERT_NE(last, nullptr);
    Drawn recovered;
    Add(recovered, *last);
    EXPECT_GE(recovered.barRects, 3);
    EXPECT_EQ(recovered.texts.count("-40"), 1u);
}

// Each value in turn, a frame with it, then a sane 70 and a hit of 10.
std::string PedSequence(const std::string& field, const std::vector<std::string>& values) {
    std::string scenario;
    for (const std::string& value : values) {
        scenario += "ped t " + field + " " + value + "\nframe\n";
        scenario += "ped t health 70\nframe\nped t health 60\nframe\n";
    }
    return scenario;
}

// Each value in turn, a frame with it, then a sane 500.
std::string VehicleHealthSequence(const std::vector<std::string>& values) {
    std::string scenario;
    for (const std::string& value : values) {
        scenario += "vehicle v health " + value + "\nframe\nvehicle v health 500\nframe\n";
    }
    return scenario;
}

const std::vector<std::string> kHostileNumbers = {"nan", "inf", "-inf", "1e30", "-1e30", "-50"};

const std::set<std::string> kNothingNew;

std::vector<HostileCase> Cases() {
    return {
        {"PedPositionNotFinite",
         "ped t at nan nan nan\nframe\nped t health 70\nframe\n"
         "ped t at inf -inf inf\nframe\nped t health 60\nframe\n"
         "ped t at -inf inf -inf\nframe\nped t health 50\nframe\n"
         "ped t at 0 nan -1.15\nframe\nped t health 40\nframe\n"
         // Ahead of the camera, infinitely far: it projects, the distance doesn't.
         "ped t at 1e30 1e30 0\nframe\nped t health 30\nframe\n"
         "ped t at -1e30 -1e30 -1e30\nframe\nped t health 20\nframe\n"
         // Behind the camera.
         "ped t at -5 -10 -3\nframe\nped t health 10\nframe\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, std::set<std::string>{"-10"});  // the hit far ahead only
         }},
        {"PedPositionNotFiniteProjectedAnyway",
         // A projection that takes any point: the popup's distance scale is NaN.
         "projection fixed 32 24\nped t at nan nan nan\nframe\nped t health 70\nframe\n"
         "ped t at inf 1e30 -inf\nframe\nped t health 60\nframe\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, std::set<std::string>{"-10"});
         }},
        {"PedHealthNotFinite", PedSequence("health", kHostileNumbers),
         [](const Drawn& d) {
             EXPECT_GT(d.barRects, 0);
             EXPECT_EQ(d.texts.count("-10"), 1u);
         }},
        {"PedArmourNotFinite", PedSequence("armour", kHostileNumbers),
         [](const Drawn& d) { EXPECT_GT(d.barRects, 0); }},
        {"VehiclePositionNotFinite",
         "vehicle v at nan nan nan\nframe\nvehicle v health 900\nframe\n"
         "vehicle v at inf inf inf\nframe\nvehicle v health 850\nframe\n"
         "vehicle v at 3 12 -1\nframe\nvehicle v at -inf 1e30 nan\nframe\n"
         "vehicle v health 800\nframe\n"
         "vehicle v at 1e30 1e30 1e30\nframe\nvehicle v health 750\nframe\n"
         "vehicle v at -3 -12 -1\nframe\nvehicle v health 700\nframe\n",
         [](const Drawn& d) { EXPECT_EQ(d.texts, kNothingNew); }},
        {"VehicleHealthNotFinite", VehicleHealthSequence(kHostileNumbers),
         [](const Drawn& d) { EXPECT_EQ(d.texts.count("-550"), 1u); }},
        {"CameraNotFinite",
         "camera nan nan nan\nframe\nped t health 70\nvehicle v health 900\nframe\n"
         "camera inf -inf inf\nframe\nped t health 60\nvehicle v health 850\nframe\n"
         "camera 1e30 -1e30 0\nframe\nped t health 50\nvehicle v health 800\nframe\n"
         "camera 0 0 0 nan nan\nframe\nped t health 40\nvehicle v health 750\nframe\n",
         [](const Drawn& d) { EXPECT_EQ(d.barRects, 0); }},
        {"CameraInsideTheTarget",
         // The host's projection turns the camera's own point down.
         "camera 0 10 -1.15\nframe\nped t health 70\nvehicle v health 900\nframe 2\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, kNothingNew);
         }},
        {"CameraInsideTheTargetProjectedAnyway",
         // Distance 0: the bar at full strength, the popup at full size.
         "projection fixed 32 24\ncamera 0 10 -1.15\nframe\nped t health 70\nframe 2\n",
         [](const Drawn& d) {
             ASSERT_GT(d.barRects, 0);
             for (const std::uint32_t color : d.barColors) {
                 EXPECT_EQ(color >> 24, 0xFFu);
             }
             EXPECT_EQ(d.texts, std::set<std::string>{"-10"});
         }},
        {"TargetIsThePlayer",
         "ped player at 0 10 -1.15 health 100\ntarget player\nframe\n"
         "ped player health 45\nframe\nped player health -20\nframe\n"
         "ped player health nan\nframe\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, kNothingNew);
         }},
        {"ProjectionRejectsEveryPoint",
         "projection reject\nframe\nped t health 70\nvehicle v health 880\nframe 2\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, kNothingNew);
         }},
        {"ProjectionGivesPointsOffAnyScreen",
         // The target's popups take any point; the bar and vehicle popups keep
         // to 0..4096.
         "projection fixed nan nan\nframe\nped t health 70\nvehicle v health 900\nframe\n"
         "projection fixed inf -inf\nframe\nped t health 60\nvehicle v health 850\nframe\n"
         "projection fixed 1e30 -1e30\nframe\nped t health 50\nvehicle v health 800\nframe\n"
         "projection fixed -5 4097\nframe\nped t health 40\nvehicle v health 750\nframe\n",
         [](const Drawn& d) {
             EXPECT_EQ(d.barRects, 0);
             EXPECT_EQ(d.texts, std::set<std::string>{"-10"});
         }},
        {"PoolSlotCounts",
         // While the pool shows no slots the table keeps the last health it
         // saw: the drop since then shows once the slot is back.
         "pool slots 0\nvehicle v health 900\nframe\n"
         "pool slots -1\nvehicle v health 850\nframe\n"
         "pool slots -2147483648\nvehicle v health 800\nframe\n"
         "pool slots 1\nframe\nvehicle v health 750\nframe\n",
         [](const Drawn& d) { EXPECT_EQ(d.texts, std::set<std::string>{"-150"}); }},
        {"PoolArraysNull",
         "pool-array records null\nvehicle v health 900\nframe\n"
         "pool-array records on\npool-array flags null\nvehicle v health 850\nframe\n"
         "pool-array records null\nvehicle v health 800\nframe\n"
         "pool off\nvehicle v health 750\nframe\n",
         [](const Drawn& d) { EXPECT_EQ(d.texts, kNothingNew); }},
        {"RenderTargetOfOnePixel", "frame\nped t health 70\nvehicle v health 900\nframe 3\n",
         [](const Drawn& d) {
             EXPECT_GT(d.barRects, 0);
             EXPECT_EQ(d.texts, std::set<std::string>{"-10"});
         },
         "1 1"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHost, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lumora::e2e
