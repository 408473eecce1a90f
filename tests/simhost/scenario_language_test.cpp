// The simulated host's scenario language, as both the host and the preview
// read it: every line checked before anything plays, and what a script does
// known from its text.
#include "simhost/scenario_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/temp_dir.h"

namespace simhost {
namespace {

struct LineCase {
    // Put second in a script whose first line renders a frame.
    const char* line;
    std::string reason;  // after "s.txt:2: "; "" when the line is read
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class ScenarioLines : public testing::TestWithParam<LineCase> {};

// The leading frame makes the tested line number 2, which the expected reason's prefix counts on.
// A line that is read must leave the reason empty.
TEST_P(ScenarioLines, AreCheckedBeforeAnythingPlays) {
    Scenario scenario;
    std::string whyNot;
    const bool read =
        ReadScenario("frame\n" + std::string(GetParam().line) + "\n", "s.txt", scenario, whyNot);
    EXPECT_EQ(read, GetParam().reason.empty());
    EXPECT_EQ(whyNot, GetParam().reason.empty() ? "" : "s.txt:2: " + GetParam().reason);
}

// Many refused values sit just outside a range: frame 0, nest 1001, and four bytes where five are
// needed. 1e39 is refused because a float ends near 3.4e38, while 1e30 fits; nan and -inf are
// accepted as numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioLines,
    testing::Values(
        LineCase{"ped t at 1 2 3 health nan armour -inf  # hostile", ""},
        LineCase{"camera 0 0 1.6 0 70", ""}, LineCase{"pool slots -2147483648", ""},
        LineCase{"build-word 0x16197BE9", ""}, LineCase{"site-bytes frame 90 90 90 90 E8", ""},
        LineCase{"projection fixed 1e30 -1e30", ""}, LineCase{"log any words at all", ""},
        LineCase{"explode t", "unknown command \"explode\""},
        LineCase{"frame 0", "frame takes [N], N from 1 to 100000"},
        LineCase{"frame ten", "frame takes [N], N from 1 to 100000"},
        LineCase{"ped t helth 5", "unexpected \"helth\" (expected at X Y Z, health H, armour A)"},
        LineCase{"ped t at 1 2", "at takes three numbers"},
        LineCase{"vehicle c armour 5", "unexpected \"armour\" (expected at X Y Z, health H)"},
        LineCase{"camera 0 0", "camera takes X Y Z [YAW [FOV]]"},
        LineCase{"camera 0 0 1e39", "camera takes X Y Z [YAW [FOV]]"},
        LineCase{"walk t 1 2 3", "walk takes ID X Y Z N, N from 1 to 100000"},
        LineCase{"size 800", "size takes W H, W and H from 1 to 100000"},
        LineCase{"site-bytes frame 90 90 90 90",
                 "site-bytes takes frame|patch B0 B1 B2 B3 B4, each B a byte in hex"},
        LineCase{"pool slots many", "pool takes on|off|slots N, N from -2147483648 to 2147483647"},
        LineCase{"device maybe", "device takes on|off"},
        LineCase{"clock soon", "clock takes MS, MS from 0 to 4294967295 (or in hex, after 0x)"},
        LineCase{"nest 1001", "nest takes N, N from 1 to 1000"},
        LineCase{"sites now", "sites takes nothing more"}, LineCase{"load", "load takes FILE"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::to_string(info.index); });

TEST(Scenario, KnowsItsFramesSavesAndLoadsFromItsText) {
    Scenario scenario;
    std::string whyNot;
    ASSERT_TRUE(
        ReadScenario("# a scene\r\nload Lumora.asi\r\nframe\r\nsave aim\r\n\r\n"
                     "walk t 1 2 3 10\r\nframe 4 # more\r\nsave hit.png\r\nmeasure 5\r\n",
                     "s.txt", scenario, whyNot))
        << whyNot;
    // Frames add up over every command that renders: 1 from the bare frame, 10 from walk, 4 from
    // the second frame and 5 from measure.
    EXPECT_EQ(scenario.frames, 20);
    // The extension is added to aim but not doubled on hit.png.
    EXPECT_EQ(scenario.saves, (std::vector<std::string>{"aim.png", "hit.png"}));
    EXPECT_EQ(scenario.loads, std::vector<std::string>{"Lumora.asi"});
    ASSERT_EQ(scenario.lines.size(), 7u);
    EXPECT_EQ(scenario.lines[2].number, 4);
    EXPECT_EQ(scenario.lines[2].verb, ScenarioVerb::Save);
}

// Order in the text decides: the frame after the save doesn't help, and a load renders none. The
// whole script is refused, with the save's own line number.
TEST(Scenario, ASaveNeedsARenderedFrame) {
    Scenario scenario;
    std::string whyNot;
    EXPECT_FALSE(ReadScenario("load Lumora.asi\nsave a\nframe\n", "s.txt", scenario, whyNot));
    EXPECT_EQ(whyNot, "s.txt:2: save: no frame rendered yet");
}

TEST(ScenarioCommands, HaveOneNameEach) {
    std::set<std::string> names;
    for (const ScenarioCommand& command : ScenarioCommands()) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        // Compares addresses, not contents: the lookup must return the table's own entry, which
        // also needs the table to stay in one place between calls.
        EXPECT_EQ(FindScenarioCommand(command.name), &command) << command.name;
    }
}

// The players' scene guide describes commands of the language with the words
// they take: each "  NAME USAGE   what it does" line of its lists shows a
// command's usage as the table has it.
TEST(ScenarioCommands, TheScenesGuideShowsTheirUsageAsTheTableHasIt) {
    std::istringstream guide(
        lumora::test::TempDir::Read(LUMORA_SOURCE_DIR "/tools/preview/scenes/README.txt"));
    int described = 0;
    for (std::string line; std::getline(guide, line);) {
        // Only an indent of exactly two blanks starts a description; deeper lines continue the one
        // before.
        if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
        // A name that runs to the end of the line has no blank after it, so the result of find is
        // cut back to the line's length.
        const std::size_t nameEnd = std::min(line.find(' ', 2), line.size());
        const std::string name = line.substr(2, nameEnd - 2);
        if (name == "compare") continue;  // the preview's own
        const ScenarioCommand* command = FindScenarioCommand(name);
        ASSERT_NE(command, nullptr) << line;
        // Skips the one blank after the name, cut back so that substr can't throw on a line
        // holding only a name.
        const std::size_t usageStart = std::min(nameEnd + 1, line.size());
        // The usage ends at the next double blank, or at the line's end if there is none. In "
        // frame [N]   text" the name ends at 7, the usage starts at 8 and the double blank is at
        // 11, which gives [N].
        const std::string usage = line.substr(usageStart, line.find("  ", usageStart) - usageStart);
        EXPECT_EQ(usage, command->usage) << line;
        ++described;
    }
    // If the guide's layout changed so that no line matched, the loop would check nothing; this
    // makes that a failure.
    EXPECT_GT(described, 10);
}

}  // namespace
}  // namespace simhost
