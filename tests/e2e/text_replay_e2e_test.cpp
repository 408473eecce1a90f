// The plug-in replays one layout's glyph draws for every outline copy of a
// damage number; the comparison build (make asi-prescribed) draws every copy
// with DrawTextA. Under Wine's d3dx9_43 both must draw the same: the same
// sprite draws and device calls in every frame, and the same pixels. Both
// play the same scene with the same random seed: the host fixes the tick
// count the plug-in seeds its generator with.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/simhost_run.h"
#include "popups/glyph_replay.h"

namespace lumora::e2e {
namespace {

constexpr const char* kTickCount = "4242";

// A fight with popups of every kind at once: hits on a near target across
// the colour thresholds, then a kill on a farther one, while two vehicles
// take hits in the same frames; then every popup rises and fades out to
// the end of its life (0.3 s at most). With deviceLoss, the device is lost and reset
// while the numbers are in the air.
std::string FightScene(bool deviceLoss) {
    std::string scene = std::string("size 256 192\n") + "tick-count " + kTickCount +
                        "\n"
                        "load Lumora.asi\n"
                        "hash-frames on\n"
                        "world off\n"
                        "camera 0 0 0 0 90\n"
                        "ped t at 0.5 7 -1.15 health 200\n"
                        "ped u at -1.5 16 -1.15 health 100\n"
                        "vehicle car at -3 9 -1 health 1000\n"
                        "vehicle van at 3.5 12 -1 health 1000\n"
                        "target t\n"
                        "frame\n"
                        "ped t health 190\n"  // 10: the first threshold's colour
                        "vehicle car health 900\n"
                        "frame 2\n"
                        "ped t health 140\n"  // 50: the second's
                        "frame 2\n"
                        "ped t health 12.5\n"  // 127.5: the last's
                        "vehicle van health 962.5\n"
                        "frame 3\n";
    if (deviceLoss) {
        scene +=
            "cooperative-level not-reset\n"
            "frame\n"
            "reset\n"
            "cooperative-level ok\n"
            "frame 2\n";
    }
    scene +=
        "target u\n"
        "frame\n"
        "ped u health -20\n"  // a kill: the kill colour
        "vehicle car health 845\n"
        "frame 22\n";
    return scene;
}

struct ReplayCase {
    const char* name;
    int outlineSize;
    int animMode;
    int fontSize;
    int vehicleFontSize;
    bool bold;
    const char* face;
    const char* endSize;   // PopupScaleEndSize: 1.2 grows the numbers as they go
    const char* duration;  // seconds: software rendering of size 72 takes long
    bool deviceLoss;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

std::string Settings(const ReplayCase& c) {
    return SettingsWith({{{"DamagePopup", "OutlineSize"}, std::to_string(c.outlineSize)},
                         {{"DamagePopup", "AnimMode"}, std::to_string(c.animMode)},
                         {{"DamagePopup", "FontSize"}, std::to_string(c.fontSize)},
                         {{"DamagePopup", "Bold"}, c.bold ? "1" : "0"},
                         {{"DamagePopup", "FontName"}, c.face},
                         {{"DamagePopup", "PopupScaleEndSize"}, c.endSize},
                         {{"DamagePopup", "Duration"}, c.duration},
                         {{"DamagePopup", "FloatSpeed"}, "0.25"},
                         {{"VehiclePopup", "FontSize"}, std::to_string(c.vehicleFontSize)}});
}

RunResult Play(const ReplayCase& c, bool prescribed) {
    SimHostGame game;
    if (prescribed) {
        game.InstallPrescribedPlugin();
    } else {
        game.InstallPlugin();
    }
    game.WriteFile("Lumora.ini", Settings(c));
    return game.Run(FightScene(c.deviceLoss));
}

bool IsText(const std::string& call) { return call.rfind("DrawTextA ", 0) == 0; }

bool IsProbe(const std::string& call) {
    return IsText(call) && call.find(kGlyphProbeText) != std::string::npos;
}

// A frame's calls without its DrawTextA lines: what reached the sprite and
// the device, which must not depend on how the text was laid out.
std::vector<std::string> Drawn(const DeviceFrame& frame) {
    std::vector<std::string> drawn;
    for (const std::string& call : frame.calls) {
        if (!IsText(call)) {
            drawn.push_back(call);
        }
    }
    return drawn;
}

// DrawTextA lines of the whole run, the fonts' check apart: all of them, and
// those at the text's own box (0, 0), one per number drawn.
std::pair<int, int> CountTexts(const RunResult& run) {
    int all = 0;
    int atOrigin = 0;
    for (const DeviceFrame& frame : run.frames) {
        for (const std::string& call : frame.calls) {
            if (IsText(call) && !IsProbe(call)) {
                ++all;
                atOrigin += call.rfind("DrawTextA 0 0 ", 0) == 0 ? 1 : 0;
            }
        }
    }
    return {all, atOrigin};
}

class TextReplayOnScreen : public testing::TestWithParam<ReplayCase> {};

TEST_P(TextReplayOnScreen, DrawsWhatADrawTextAPerCopyDrawsCallForCallAndPixelForPixel) {
    const ReplayCase& c = GetParam();
    const RunResult replayed = Play(c, false);
    const RunResult prescribed = Play(c, true);
    const int frames = ExpectGameWentOn(replayed);
    ASSERT_EQ(ExpectGameWentOn(prescribed), frames);
    // Both seeded alike: the plug-in read the fixed tick count at its start.
    const std::string seeded = std::string("tick-count fixed=") + kTickCount + " reads=1";
    ASSERT_EQ(replayed.LogLines("tick-count"), std::vector<std::string>{seeded});
    ASSERT_EQ(prescribed.LogLines("tick-count"), std::vector<std::string>{seeded});

    ASSERT_EQ(replayed.frames.size(), prescribed.frames.size());
    for (std::size_t i = 0; i < replayed.frames.size(); ++i) {
        const std::vector<std::string> mine = Drawn(replayed.frames[i]);
        const std::vector<std::string> theirs = Drawn(prescribed.frames[i]);
        if (mine != theirs) {
            std::size_t at = 0;
            while (at < mine.size() && at < theirs.size() && mine[at] == theirs[at]) {
                ++at;
            }
            ADD_FAILURE() << "frame " << replayed.frames[i].number << ", call " << at << ": "
                          << (at < mine.size() ? mine[at] : "(none)")
                          << " where prescribed: " << (at < theirs.size() ? theirs[at] : "(none)");
            break;  // the first difference says it all
        }
    }
    const std::vector<std::string> pixels = replayed.LogLines("pixels ");
    EXPECT_EQ(pixels, prescribed.LogLines("pixels "));
    EXPECT_EQ(static_cast<int>(pixels.size()), frames);

    // Not a comparison of nothing: numbers were drawn and moved on screen,
    // and the replay build laid each one out once where the comparison build
    // drew a DrawTextA per copy.
    int glyphs = 0;
    for (const DeviceFrame& frame : replayed.frames) {
        glyphs += frame.Count("Sprite.Draw");
    }
    EXPECT_GT(glyphs, 100);
    EXPECT_GT(std::set<std::string>(pixels.begin(), pixels.end()).size(), pixels.size() / 2);
    const auto [replayedTexts, replayedNumbers] = CountTexts(replayed);
    const auto [prescribedTexts, prescribedNumbers] = CountTexts(prescribed);
    EXPECT_EQ(replayedNumbers, prescribedNumbers);
    EXPECT_EQ(replayedTexts, replayedNumbers);
    if (c.outlineSize > 0) {
        EXPECT_GT(prescribedTexts, replayedTexts * 4);
    } else {
        EXPECT_EQ(prescribedTexts, prescribedNumbers);
    }
}

// Every animation mode, outline size, size of each kind, weight and two faces
// ("Arial Black" is DejaVu Sans Bold in the Wine session), numbers from 0.35
// to 1.2 of their size, every alpha as they fade, every colour of the list,
// the kill colour, vehicles beside the target and a device reset.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplayOnScreen,
    testing::Values(
        ReplayCase{"NoOutlineUp", 0, 0, 8, 13, false, "Arial Black", "0.55", "0.3", false},
        ReplayCase{"ThinWobble", 1, 1, 18, 8, true, "DejaVu Serif", "1.2", "0.3", false},
        ReplayCase{"NormalArcLeftLarge", 2, 2, 72, 18, false, "Arial Black", "0.55", "0.2", false},
        ReplayCase{"ThickArcRightThroughAReset", 3, 3, 18, 13, false, "DejaVu Serif", "1.2", "0.3",
                   true},
        ReplayCase{"VeryThickExplode", 4, 4, 8, 13, true, "Arial Black", "1.2", "0.3", false},
        ReplayCase{"NormalRisingFadeThroughAReset", 2, 5, 13, 8, true, "DejaVu Serif", "0.55",
                   "0.3", true}),
    [](const testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora::e2e
