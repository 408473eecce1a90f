// Another module in the game's process may set a C locale whose decimal mark
// is a comma. The overlay's numbers must not follow it: the simulated host
// sets such a locale in msvcrt, which the plug-in's C library shares, before
// the plug-in loads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/simhost_run.h"
#include "popups/glyph_replay.h"
#include "settings/settings_file.h"
#include "support/text_lines.h"

namespace lumora::e2e {
namespace {

using test::WithCrLf;

// The centre height of the popup's text in a frame: the sprite transform moves
// the text box's top edge to cy - height / 2 * scale, and the last DrawTextA
// (the text over its outline) gives the box.
double PopupCentreY(const DeviceFrame& frame) {
    double scale = 0.0;
    double top = 0.0;
    double boxHeight = 0.0;
    for (const std::string& call : frame.calls) {
        std::istringstream words(call);
        std::string name;
        words >> name;
        if (name == "Sprite.SetTransform") {
            double x = 0.0;
            words >> scale >> x >> top;
        } else if (name == "DrawTextA") {
            double left = 0.0;
            double boxTop = 0.0;
            double right = 0.0;
            double bottom = 0.0;
            words >> left >> boxTop >> right >> bottom;
            boxHeight = bottom - boxTop;
        }
    }
    return top + boxHeight * 0.5 * scale;
}

TEST(ProcessLocale, ADecimalCommaLocaleChangesNoNumberTheOverlayWritesReadsOrShows) {
    SimHostGame game;
    game.InstallPlugin();
    // Frame 2 shows the hit of 30.5 at age 16 ms, frame 11 at age 160 ms.
    const RunResult run = game.Run(
        "size 320 240\n"
        "locale German_Germany.1252\n"
        "load Lumora.asi\n"
        "world off\n"
        "camera 0 0 0 0 90\n"
        "ped t at 0 10 -1.15 health 100\n"
        "target t\n"
        "frame\n"
        "ped t health 69.5\n"
        "frame 10\n");
    ExpectGameWentOn(run);

    // The locale is in force in the process: its printf writes a comma.
    ASSERT_EQ(run.LogLines("locale ").size(), 1u);
    ASSERT_EQ(Field(run.LogLines("locale ")[0], "printf"), "30,5");

    const DeviceFrame* hit = run.Frame(2);
    const DeviceFrame* risen = run.Frame(11);
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(risen, nullptr);
    // The number laid out once (besides the fonts' check, made in this
    // frame), and its five glyphs drawn for 24 outline copies at size 2 and
    // the text.
    std::vector<std::string> texts = hit->Texts();
    std::erase(texts, std::string(kGlyphProbeText));
    EXPECT_EQ(texts, std::vector<std::string>{"-30.5"});
    EXPECT_EQ(hit->Count("Sprite.Draw"), 25 * 5);

    // The default file it wrote has its numbers with points, and what it read
    // back is what the file says: the popup rises at FloatSpeed 0.35 px/ms.
    EXPECT_EQ(game.ReadFile("Lumora.ini"), WithCrLf(DefaultSettingsText));
    EXPECT_NEAR(PopupCentreY(*hit) - PopupCentreY(*risen), 0.35 * 144, 1.0);
}

}  // namespace
}  // namespace lumora::e2e
