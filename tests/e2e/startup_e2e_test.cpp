// The real plug-in loaded into the simulated host: the settings file it
// writes or leaves alone, the two hooks and what runs through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/simhost_run.h"
#include "settings/settings_file.h"
#include "support/text_lines.h"

namespace lumora::e2e {
namespace {

using test::WithCrLf;

// The order of events around the frame call, from the host log. Our frame
// callback shows as "lumora": it asks the host for the player (once or twice
// a frame) as soon as it has a device.
std::vector<std::string> FrameEvents(const RunResult& run) {
    // Takes only the lines that mark an event, in log order. Passing 0 to rfind makes it a test
    // for a prefix, so a word found later in a line doesn't count.
    std::vector<std::string> events;
    for (const std::string& line : run.log) {
        if (line.rfind("hook-", 0) == 0 || line.rfind("host-frame-routine", 0) == 0 ||
            line.rfind("frame ", 0) == 0) {
            // Only the first word is kept, so what follows "frame " can differ from line to line
            // and still compare equal; a line without a space is kept whole.
            events.push_back(line.substr(0, line.find(' ')));
        } else if (line.rfind("find-player-ped", 0) == 0 &&
                   (events.empty() || events.back() != "lumora")) {
            // Player queries with no other kept event between them fold into one entry, so a frame
            // that asks twice still gives a single "lumora". The empty() test comes first because
            // back() on an empty vector is undefined.
            events.push_back("lumora");
        }
    }
    return events;
}

// The ASSERT here ends only this helper, not the test that called it: a wrong number of frames
// skips the checks line by line, is recorded as a failure, and the caller carries on.
void ExpectFramesIntact(const RunResult& run, int frames) {
    const std::vector<std::string> lines = run.LogLines("frame ");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(frames)) << run.output;
    for (const std::string& line : lines) {
        // Field gives "" for a missing key, so a line without a result fails just as one with a
        // bad result does.
        EXPECT_EQ(Field(line, "result"), "ok") << line;
        EXPECT_EQ(Field(line, "registers"), "ok") << line;
    }
}

TEST(PluginStartup, WritesTheDefaultSettingsFileWithCrLfIntoAnEmptyFolder) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run("load Lumora.asi\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.LogLines("load Lumora.asi ok").size(), 1u);

    const std::string written = game.ReadFile("Lumora.ini");
    EXPECT_EQ(written, WithCrLf(DefaultSettingsText));
    // The comparison above would still hold if the default text itself began with the UTF-8 byte
    // order mark, EF BB BF; this rules that out.
    EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(PluginStartup, LeavesAnExistingSettingsFileByteForByte) {
    // Three files that a rewrite would change: an empty one, which must not count as missing and
    // be filled with defaults; one with bare LF, a single key and no final line end; and one with
    // a byte order mark.
    for (const std::string& existing :
         {std::string(), std::string("[HealthBar]\nBarWidth=90\n; no CR, no other keys"),
          std::string("\xEF\xBB\xBF[DamagePopup]\r\nAnimMode = 9\r\n")}) {
        SimHostGame game;
        game.InstallPlugin();
        game.WriteFile("Lumora.ini", existing);
        // A frame is played as well, so a write that came only after loading, once the callback
        // runs, would be caught too.
        const RunResult run = game.Run("load Lumora.asi\nframe\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(game.ReadFile("Lumora.ini"), existing);
    }
}

TEST(PluginStartup, OnlyTheLastDotOfThePluginNameGivesWay) {
    SimHostGame game;
    game.InstallPlugin("bar.old.asi");
    const RunResult run = game.Run("load bar.old.asi\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(game.ReadFile("bar.old.ini"), WithCrLf(DefaultSettingsText));
    // Cutting the name at its first dot would turn "bar.old.asi" into "bar.ini", so that file must
    // not appear.
    EXPECT_FALSE(game.Exists("bar.ini"));
}

TEST(PluginStartup, ReadsTheSettingsFileNamedAfterThePlugin) {
    SimHostGame game;
    game.InstallPlugin("bar.old.asi");
    game.WriteFile("bar.old.ini", "[HealthBar]\r\nBarWidth = 100\r\n");
    // A decoy under the name a cut at the first dot would give. Were it read, the border measured
    // below would be 20 + 2 * 2 = 24 wide instead of 100 + 2 * 2 = 104.
    game.WriteFile("bar.ini", "[HealthBar]\r\nBarWidth = 20\r\n");
    const RunResult run = game.Run(
        "load bar.old.asi\n"
        "ped t at 0 10 -1.15 health 100\n"
        "target t\n"
        "frame\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Frame gives a pointer that is followed on the next line, so a missing frame has to end the
    // test here.
    ASSERT_NE(run.Frame(1), nullptr);
    const std::vector<DrawnRect> rects = run.Frame(1)->Rects();
    ASSERT_FALSE(rects.empty());
    // The border spans the bar's width plus a border of 2 on each side.
    EXPECT_FLOAT_EQ(rects[0].right - rects[0].left, 104.0f);
}

TEST(PatchEvent, RunsTheHostRoutineThenPatchesTheByteAndRestoresItsProtection) {
    SimHostGame game;
    game.InstallPlugin();
    // The event is fired twice: the first time finds the byte as the host had it, the second finds
    // it already patched.
    const RunResult run = game.Run(
        "load Lumora.asi\n"
        "sites\n"
        "patch-event\n"
        "patch-event\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    ASSERT_EQ(run.LogLines("patched-byte").size(), 1u);
    EXPECT_EQ(run.LogLines("patched-byte")[0], "patched-byte 0x75 protection=0x20");
    const std::vector<std::string> routine = run.LogLines("host-patch-routine");
    const std::vector<std::string> events = run.LogLines("patch-event");
    ASSERT_EQ(routine.size(), 2u);
    ASSERT_EQ(events.size(), 2u);
    // The routine sees the original byte the first time: the patch comes after it.
    EXPECT_EQ(Field(routine[0], "byte"), "0x75");
    // The first event's patch is still there when the second one starts, so the routine now sees
    // 0xeb.
    EXPECT_EQ(Field(routine[1], "byte"), "0xeb");
    // Both events must end alike, so patching a byte that already holds 0xeb has to leave the same
    // byte and protection as the first time.
    for (const std::string& event : events) {
        EXPECT_EQ(Field(event, "byte"), "0xeb") << event;
        EXPECT_EQ(Field(event, "protection"), "0x20") << event;  // PAGE_EXECUTE_READ again
        EXPECT_EQ(Field(event, "result"), "ok") << event;
        EXPECT_EQ(Field(event, "registers"), "ok") << event;
    }
}

TEST(FrameEvent, RunsTheHostRoutineThenTheFrameCallbackAndHandsBackItsResult) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run("load Lumora.asi\nframe 2\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectFramesIntact(run, 2);
    const std::vector<std::string> expected = {"host-frame-routine", "lumora", "frame",
                                               "host-frame-routine", "lumora", "frame"};
    // The whole list is compared, so a callback that ran before the host's routine, ran again
    // after "frame" or was left out of either frame would fail.
    EXPECT_EQ(FrameEvents(run), expected);
}

class OtherHost : public testing::TestWithParam<const char*> {};

TEST_P(OtherHost, IsNeitherPatchedNorCalledBack) {
    SimHostGame game;
    game.InstallPlugin();
    // The word is set ahead of the load, so that the plug-in finds it in place when it starts.
    const RunResult run = game.Run(std::string("build-word ") + GetParam() +
                                   "\n"
                                   "load Lumora.asi\n"
                                   "sites\n"
                                   "frame 2\n"
                                   "patch-event\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& site : run.LogLines("site ")) {
        EXPECT_NE(site.find("(host-routine)"), std::string::npos) << site;
    }
    // The callback asks for the player whenever it runs with a device, so no query over two frames
    // shows that it wasn't called.
    EXPECT_TRUE(run.LogLines("find-player-ped").empty());
    ASSERT_EQ(run.LogLines("patch-event").size(), 1u);
    EXPECT_EQ(Field(run.LogLines("patch-event")[0], "byte"), "0x75");
    ExpectFramesIntact(run, 2);
}

// The last word differs from the supported 0x53EC8B55 only in its lowest byte, 56 against 55, so a
// check of just the upper bytes would wrongly accept it.
INSTANTIATE_TEST_SUITE_P(Words, OtherHost,
                         testing::Values("0x12345678", "0x00000000", "0x53EC8B56"));

TEST(FrameEvent, ASiteWithoutACallInstructionIsLeftAlone) {
    SimHostGame game;
    game.InstallPlugin();
    // Five NOPs where the frame's call would be; the patch site keeps its call.
    const RunResult run = game.Run(
        "site-bytes frame 90 90 90 90 90\n"
        "load Lumora.asi\n"
        "sites\n"
        "frame\n"
        "patch-event\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.LogLines("site frame").size(), 1u);
    // The sites are listed after the load, so these bytes show that the plug-in wrote nothing over
    // the NOPs.
    EXPECT_NE(run.LogLines("site frame")[0].find("bytes=90 90 90 90 90 "), std::string::npos);
    // With no call at the site, the frame reaches neither the host's routine nor the callback.
    EXPECT_TRUE(run.LogLines("host-frame-routine").empty());
    EXPECT_TRUE(run.LogLines("find-player-ped").empty());
    // The other event is hooked all the same.
    EXPECT_NE(run.LogLines("site patch")[0].find("(elsewhere)"), std::string::npos);
    EXPECT_EQ(Field(run.LogLines("patch-event")[0], "byte"), "0xeb");
}

class SupportedHost : public testing::TestWithParam<const char*> {};

TEST_P(SupportedHost, IsHookedForBothBuildsOfTheGame) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run =
        game.Run(std::string("build-word ") + GetParam() + "\nload Lumora.asi\nsites\nframe\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& site : run.LogLines("site ")) {
        EXPECT_NE(site.find("(elsewhere)"), std::string::npos) << site;
    }
    // A redirected site shows only that a hook was placed; a player query shows that the frame
    // callback really ran through it.
    EXPECT_FALSE(run.LogLines("find-player-ped").empty());
}

INSTANTIATE_TEST_SUITE_P(Words, SupportedHost, testing::Values("0x53EC8B55", "0x16197BE9"));

TEST(FrameEvent, SharesItsCallSiteWithPluginsHookedBeforeAndAfter) {
    SimHostGame game;
    game.InstallPlugin();
    game.InstallStandIn("hook-first.dll");
    game.InstallStandIn("hook-last.dll");
    // The load order is the order in which the hooks are placed. The targeted ped gives the
    // callback a bar to draw, which the state block count at the end relies on.
    const RunResult run = game.Run(
        "load hook-first.dll\n"
        "load Lumora.asi\n"
        "load hook-last.dll\n"
        "ped t at 0 10 -1.15 health 100\n"
        "target t\n"
        "frame 2\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectFramesIntact(run, 2);

    // The last hook placed runs first and calls ours, which calls the first
    // one, which calls the host's routine; our callback runs on the way back.
    const std::vector<std::string> events = FrameEvents(run);
    const std::vector<std::string> oneFrame = {"hook-last:before",
                                               "hook-first:before",
                                               "host-frame-routine",
                                               "hook-first:after",
                                               "lumora",
                                               "hook-last:after",
                                               "frame"};
    std::vector<std::string> expected = {"hook-first:installed", "hook-last:installed"};
    expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(events, expected);

    // One frame callback per execution: one bar pass each frame.
    ASSERT_EQ(run.frames.size(), 2u);
    for (const DeviceFrame& frame : run.frames) {
        // A callback reached twice through the chain would draw the bar twice and give 2 here.
        EXPECT_EQ(frame.Count("CreateStateBlock"), 1) << "frame " << frame.number;
    }
}

}  // namespace
}  // namespace lumora::e2e
