// lumora-preview --selftest's portable part: its scene, the file its hosts
// write, the frames compared, and the report a player pastes.
#include "preview/selftest_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/scene_script.h"
#include "preview/selftest_scene.h"

namespace preview {
namespace {

TEST(SelfTestScene, IsASceneThePreviewPlays) {
    SceneScript scene;
    std::string whyNot;
    ASSERT_TRUE(ReadSceneScript(SelfTestScene(), "self-test", scene, whyNot)) << whyNot;
    // The constant and the scene's text are kept apart, so a change to the number of frames in one
    // has to be made in the other too.
    EXPECT_EQ(scene.frames, kSelfTestFrames);
    EXPECT_LT(kSelfTestFirstTimedFrame, kSelfTestFrames);
    // Seeded before the load, so that both runs draw the same random numbers.
    const std::string text = SelfTestScene();
    // The line end before each word makes sure it starts a line. A scene without tick-count fails
    // as well: find then gives npos, the largest size_t, which is less than nothing.
    EXPECT_LT(text.find("\ntick-count "), text.find("\nload Lumora.asi"));
}

// Builds a font's record for the tests below. perCopy counts numbers and copies counts their
// outline copies, 24 to a number, so 1,234 numbers give the 29,616 copies the report has to name.
// bold is set throughout, and plain is left alone, so a test that needs it sets it afterwards.
FontUse Font(const char* face, int height, int probes, int replayed, int perCopy, int fellBack,
             const char* checkAgain = "") {
    FontUse f;
    f.face = face;
    f.height = height;
    f.bold = true;
    f.probes = probes;
    f.replayed = replayed;
    f.perCopy = perCopy;
    f.copies = perCopy * 24;
    f.fellBack = fellBack;
    f.checkAgain = checkAgain;
    return f;
}

TEST(RunSeen, ReadsBackWhatTheHostWrote) {
    RunSeen run;
    run.forced = true;
    run.d3dxPath = "C:\\windows\\system32\\d3dx9_43.dll";
    run.d3dxVersion = "9.29.952.3111";
    run.adapter = "Radeon RX 580 Series (driver aticfx32.dll 31.0.12027.7000)";
    run.fonts = {
        Font("Arial Black", 18, 3, 0, 40, 0, "the font called more than Draw on the sprite"),
        Font("Comic Sans MS", 13, 3, 12, 0, 0)};
    run.fonts[1].plain = 2;
    // These values are exact in binary, so they can be compared with EXPECT_EQ after the trip
    // through text, provided the text keeps at least the four decimals of 0.0625.
    run.callMs = {12.5, 0.0625, 3.0};

    RunSeen read;
    std::string whyNot;
    ASSERT_TRUE(ReadRunSeen(RunSeenText(run), read, whyNot)) << whyNot;
    // Comparing the two texts covers what RunSeenText writes, but a field it left out would be
    // missing from both and go unnoticed. That is why checkAgain and callMs are compared directly
    // as well.
    EXPECT_EQ(RunSeenText(read), RunSeenText(run));
    EXPECT_EQ(read.fonts[0].checkAgain, run.fonts[0].checkAgain);
    EXPECT_EQ(read.callMs, run.callMs);

    // A font line that stops after the height is refused, and the message quotes the line without
    // its line end, tabs included.
    EXPECT_FALSE(ReadRunSeen("font\tArial\t18\n", read, whyNot));
    EXPECT_EQ(whyNot, "the self-test's host wrote a line it can't read: font\tArial\t18");
    EXPECT_FALSE(ReadRunSeen("call\t0\t1.5\n", read, whyNot));
}

Image Filled(int width, int height, std::uint32_t color) {
    Image image;
    image.width = width;
    image.height = height;
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    image.pixels.assign(static_cast<std::size_t>(width) * height, color);
    return image;
}

// Pixel 1 differs by 0x33 - 0x30 = 3 in its lowest byte and pixel 5 by 0x10 - 0x0A = 6 in another,
// so two pixels differ and the largest difference is 6. Pixel 0 differs in the top byte alone and
// stays uncounted. The 4x3 and 3x4 frames hold the same twelve pixels of one colour, so only a
// look at width and height can tell them apart.
TEST(CompareFrames, CountsThePixelsThatDifferAndTheLargestChannelDifference) {
    const Image a = Filled(4, 3, 0xFF102030u);
    Image b = a;
    EXPECT_EQ(CompareFrames(7, a, b).pixels, 0);
    b.pixels[0] = 0x00102030u;  // the top byte is no colour
    EXPECT_EQ(CompareFrames(7, a, b).pixels, 0);
    b.pixels[1] = 0xFF102033u;
    b.pixels[5] = 0xFF0A2030u;
    const FrameDifference d = CompareFrames(7, a, b);
    EXPECT_EQ(d.frame, 7);
    EXPECT_EQ(d.pixels, 2);
    EXPECT_EQ(d.largest, 6);
    // Frames of other sizes differ everywhere.
    EXPECT_EQ(CompareFrames(1, a, Filled(3, 4, 0xFF102030u)).pixels, 12);

    // AddFrame counts a frame with no differing pixel as identical and puts any other into
    // differing.
    PixelComparison comparison;
    AddFrame(comparison, CompareFrames(1, a, a));
    AddFrame(comparison, d);
    EXPECT_EQ(comparison.frames, 2);
    EXPECT_EQ(comparison.identical, 1);
    EXPECT_EQ(SelfTestExitCode(comparison), 1);
    // With differing emptied the exit code is 0 although identical is still 1 of 2: the code goes
    // by the differing and the unmatched frames, not by the count of identical ones. A single
    // unmatched frame is enough for exit code 1.
    comparison.differing.clear();
    EXPECT_EQ(SelfTestExitCode(comparison), 0);
    comparison.unmatched = 1;
    EXPECT_EQ(SelfTestExitCode(comparison), 1);
}

// The values come unsorted on purpose. An even count gives the mean of the middle two, here (2 +
// 3) / 2 = 2.5, and no values give 0 rather than a read outside the list.
TEST(Median, OfOddEvenAndNoValues) {
    EXPECT_EQ(Median({5.0, 1.0, 3.0}), 3.0);
    EXPECT_EQ(Median({4.0, 1.0, 3.0, 2.0}), 2.5);
    EXPECT_EQ(Median({}), 0.0);
}

// Two runs at 10 frames, timed from frame 3; run 1 replays both fonts.
SelfTestFacts Facts() {
    // The tests below compare whole lines built from these facts, so a changed number here has to
    // be changed in the expected texts too.
    SelfTestFacts facts;
    facts.asiPath = "C:\\Games\\GTA San Andreas\\Lumora.asi";
    facts.asiVersion = "1.0.0.0";
    facts.settings = "the defaults Lumora.asi writes for itself (no Lumora.ini here)";
    facts.damageFontSize = 18;
    facts.vehicleFontSize = 13;
    facts.outlineSize = 2;
    facts.width = 1280;
    facts.height = 720;
    facts.frames = 10;
    facts.firstTimedFrame = 3;
    RunSeen& first = facts.runs[0];
    first.d3dxPath = "C:\\Windows\\SysWOW64\\d3dx9_43.dll";
    first.d3dxVersion = "9.29.952.3111";
    first.adapter = "Radeon RX 580 Series (driver aticfx32.dll 31.0.12027.7000)";
    // The heights match damageFontSize and vehicleFontSize above. In the report the font of height
    // 18 stands for the damage numbers and the one of height 13 for the vehicle numbers.
    first.fonts = {Font("Arial Black", 18, 3, 1234, 0, 0), Font("Arial Black", 13, 3, 56, 0, 0)};
    // The first two calls come before firstTimedFrame and are left out of the cost. Frames 3 to 10
    // took 1, 2, 2, 2, 3, 2, 2 and 2 ms, which gives the median of 2.000 ms in the report.
    first.callMs = {9.0, 9.0, 1.0, 2.0, 2.0, 2.0, 3.0, 2.0, 2.0, 2.0};
    RunSeen& second = facts.runs[1];
    // The copy has to come first: it overwrites the whole run, so forced, fonts and callMs would
    // be lost if they were set before it.
    second = first;
    second.forced = true;
    // The report knows this sentence in a forced run and adds that the self-test's own font
    // wrapper is behind it.
    const char* touched = "the font called more than Draw on the sprite";
    second.fonts = {Font("Arial Black", 18, 3, 0, 1234, 0, touched),
                    Font("Arial Black", 13, 3, 0, 56, 0, touched)};
    // The timed frames all took 8 ms, so run 1 / run 2 is 2 / 8 = 0.250.
    second.callMs = {9.0, 9.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0};
    // The two counts are equal and differing stays empty, which gives the "all 10 frames" line and
    // exit 0.
    facts.pixels.frames = 10;
    facts.pixels.identical = 10;
    return facts;
}

// Pins the report as a whole, down to spacing and blank lines. Counts get a comma at the
// thousands, times and the ratio three decimals.
TEST(SelfTestReport, TellsEachItemAPlayerPastes) {
    EXPECT_EQ(
        SelfTestReport(Facts()),
        "Lumora self-test\n"
        "\n"
        "plug-in:       C:\\Games\\GTA San Andreas\\Lumora.asi, file version 1.0.0.0\n"
        "d3dx9_43.dll:  C:\\Windows\\SysWOW64\\d3dx9_43.dll, file version 9.29.952.3111\n"
        "adapter:       Radeon RX 580 Series (driver aticfx32.dll 31.0.12027.7000)\n"
        "settings:      the defaults Lumora.asi writes for itself (no Lumora.ini here)\n"
        "scene:         a fight at 1280x720, 10 frames, played twice with the same random "
        "numbers; OutlineSize 2\n"
        "\n"
        "Run 1: the plug-in as it is\n"
        "  damage numbers (Arial Black 18 bold): replayed: 1,234 numbers laid out once, the "
        "outline copies replayed from the layout\n"
        "  vehicle numbers (Arial Black 13 bold): replayed: 56 numbers laid out once, the "
        "outline copies replayed from the layout\n"
        "\n"
        "Run 2: every outline copy a DrawTextA of its own (the self-test's font wrapper touches "
        "the sprite in DrawTextA, which the plug-in's check refuses)\n"
        "  damage numbers (Arial Black 18 bold): one DrawTextA per copy: 1,234 numbers and "
        "29,616 outline copies, each a DrawTextA\n"
        "    why: the check refused the font: the font called more than Draw on the sprite (the "
        "self-test's font wrapper, as this run means)\n"
        "  vehicle numbers (Arial Black 13 bold): one DrawTextA per copy: 56 numbers and 1,344 "
        "outline copies, each a DrawTextA\n"
        "    why: the check refused the font: the font called more than Draw on the sprite (the "
        "self-test's font wrapper, as this run means)\n"
        "\n"
        "Pixels: all 10 frames of the two runs are identical.\n"
        "\n"
        "Cost: the plug-in's frame call, median of frames 3 to 10\n"
        "  run 1 (replayed): 2.000 ms\n"
        "  run 2 (a DrawTextA per copy): 8.000 ms\n"
        "  run 1 / run 2: 0.250\n"
        "\n"
        "Result: the two runs drew the same pixels (exit 0)\n");
    // The one-line summary gives the ratio with two decimals, 0.25, where the report has 0.250.
    EXPECT_EQ(SelfTestSummary(Facts(), "selftest.txt"),
              "self-test: identical pixels in all 10 frames; numbers replayed in run 1; frame "
              "call 2.000 ms against 8.000 ms with a DrawTextA per copy (0.25); report in "
              "selftest.txt");
}

TEST(SelfTestReport, ListsTheFramesThatDiffer) {
    SelfTestFacts facts = Facts();
    // identical is set by hand to go with the two entries below: 8 + 2 makes the 10 frames. The
    // second entry has one pixel, which the report must call "1 pixel" and not "1 pixels".
    facts.pixels.identical = 8;
    facts.pixels.differing = {{4, 12, 3}, {9, 1, 1}};
    const std::string report = SelfTestReport(facts);
    EXPECT_NE(report.find("Pixels: 8 of 10 frames are identical; 2 differ:\n"
                          "  frame 4: 12 pixels, by at most 3 of 255 in a colour channel\n"
                          "  frame 9: 1 pixel, by at most 1 of 255 in a colour channel\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Result: the two runs drew different pixels: please report this "
                          "(exit 1)\n"),
              std::string::npos);
    // rfind with position 0 can match only at the start of the string, so this checks how the
    // summary begins and leaves the rest open.
    EXPECT_EQ(SelfTestSummary(facts, "x").rfind("self-test: PIXELS DIFFER in 2 of 10 frames; ", 0),
              0u);
}

// A font's counts for run 1 and the piece of the report they have to lead to. Where the run's
// heading matters, line starts with it.
struct FontLineCase {
    const char* name;
    FontUse font;
    bool forced;
    const char* line;  // the font's lines in the report, "why" included
};

void PrintTo(const FontLineCase& c, std::ostream* os) { *os << c.name; }

class FontLineTest : public testing::TestWithParam<FontLineCase> {};

// How a font drew, and why its copies were drawn with DrawTextA where the
// host can tell, in the first run's part of the report.
TEST_P(FontLineTest, SaysHowAndWhy) {
    SelfTestFacts facts = Facts();
    facts.runs[0].forced = GetParam().forced;
    // Run 1 is left with this one font, but run 2 keeps the two refused fonts of Facts(). The
    // search covers the whole report, so a new case needs a line that run 2 doesn't print as well,
    // or it would pass for the wrong reason.
    facts.runs[0].fonts = {GetParam().font};
    const std::string report = SelfTestReport(facts);
    EXPECT_NE(report.find(GetParam().line), std::string::npos) << report;
}

// The counts choose the wording. Numbers drawn only per copy give "one DrawTextA per copy", with 7
// * 24 = 168 copies for the first case; replayed numbers beside them give "mixed". The reason then
// depends on more: no probes means the font was never asked, fellBack means that single layouts
// failed after the font had passed, and otherwise checkAgain tells what the font did when asked
// again. A font with no numbers of any kind is still listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontLineTest,
    testing::Values(
        FontLineCase{"RefusedByD3dx",
                     Font("Tahoma", 18, 3, 0, 7, 0,
                          "a glyph did not move with its text, or had "
                          "no position"),
                     false,
                     "Run 1: the plug-in as it is\n"
                     "  damage numbers (Tahoma 18 bold): one DrawTextA per copy: 7 numbers and "
                     "168 outline copies, each a DrawTextA\n"
                     "    why: the check refused the font: a glyph did not move with its text, "
                     "or had no position\n"},
        FontLineCase{
            "ForcedInRunOne",
            Font("Arial Black", 13, 3, 0, 2, 0, "the font called more than Draw on the sprite"),
            true,
            "Run 1: the plug-in with the self-test's font wrapper on too "
            "(LUMORA_SELFTEST_FORCE_BOTH)\n"
            "  vehicle numbers (Arial Black 13 bold): one DrawTextA per copy: 2 numbers "
            "and 48 outline copies, each a DrawTextA\n"
            "    why: the check refused the font: the font called more than Draw on the "
            "sprite (the self-test's font wrapper, as this run means)\n"},
        FontLineCase{"NeverAsked", Font("Arial Black", 18, 0, 0, 5, 0), false,
                     "    why: this Lumora.asi never asked the font (a build from before the "
                     "replay?)\n"},
        FontLineCase{"SomeNumbersFellBack", Font("Arial Black", 18, 3, 40, 2, 2), false,
                     "  damage numbers (Arial Black 18 bold): mixed: 40 numbers replayed, 2 "
                     "drawn with one DrawTextA per copy\n"
                     "    why: the font passed the check, but the layouts of 2 numbers did not "
                     "keep their colour or broke another of the check's rules\n"},
        FontLineCase{"PassedWhenAskedAgain", Font("Arial Black", 18, 3, 0, 1, 0, "passed"), false,
                     "    why: the check refused the font; asked again by the self-test, the "
                     "font passed\n"},
        FontLineCase{"NoOutline",
                     [] {
                         // Font() has no parameter for plain, so it is set here. The other counts
                         // are zero, which leaves only numbers without an outline to report.
                         FontUse f = Font("Arial Black", 18, 3, 0, 0, 0);
                         f.plain = 9;
                         return f;
                     }(),
                     false,
                     "  damage numbers (Arial Black 18 bold): 9 numbers without a visible "
                     "outline, one DrawTextA each\n"},
        FontLineCase{"Unused", Font("Arial Black", 13, 3, 0, 0, 0), false,
                     "  vehicle numbers (Arial Black 13 bold): drew no number\n"}),
    [](const testing::TestParamInfo<FontLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace preview
