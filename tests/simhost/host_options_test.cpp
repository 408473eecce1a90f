// The simulated host's command line: the three options it needs, and a
// one-line reason for anything else, as the players' tools give theirs.
#include "simhost/host_options.h"

#include <gtest/gtest.h>

namespace simhost {
namespace {

struct OptionsCase {
    // The words after the program's name, which is not among them.
    std::vector<std::string> args;
    std::string error;  // "" when the line is fine
};

class HostOptionsCases : public testing::TestWithParam<OptionsCase> {};

// One expected text checks both outputs: the call must succeed exactly when that text is empty,
// and it must leave no reason behind on success.
TEST_P(HostOptionsCases, AcceptOrExplain) {
    RunOptions options;
    bool help = false;
    std::string whyNot;
    EXPECT_EQ(ReadHostCommandLine(GetParam().args, options, help, whyNot),
              GetParam().error.empty());
    EXPECT_EQ(whyNot, GetParam().error);
}

// One reason serves whichever of the three is missing, so leaving out one or all gives the same
// text.
const std::string kNeeded = "--game-dir, --scenario and --out are each needed";

// Help alone is accepted without the needed options, and --game is not taken as short for
// --game-dir.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostOptionsCases,
    testing::Values(OptionsCase{{"--game-dir", "g", "--scenario", "s.txt", "--out=o"}, ""},
                    OptionsCase{{"--help"}, ""}, OptionsCase{{}, kNeeded},
                    OptionsCase{{"--game-dir", "g", "--out", "o"}, kNeeded},
                    OptionsCase{{"--game-dir", "g", "--scenario", "s.txt", "--out"},
                                "--out needs a value"},
                    OptionsCase{{"--game", "g", "--scenario", "s.txt", "--out", "o"},
                                "unknown option --game (simhost.exe --help lists them)"},
                    OptionsCase{{"--game-dir", "g", "--scenario", "s.txt", "--out", "o", "x"},
                                "unknown option x (simhost.exe --help lists them)"}));

TEST(HostOptions, KeepWhatWasGiven) {
    RunOptions options;
    // Starts as true, so the last check proves that the reader clears it. The options come in
    // another order and in both spellings, with a blank and with an equals sign.
    bool help = true;
    std::string whyNot;
    ASSERT_TRUE(ReadHostCommandLine({"--out", "o", "--scenario=s.txt", "--game-dir", "g"}, options,
                                    help, whyNot));
    EXPECT_EQ(options.gameDir, "g");
    EXPECT_EQ(options.scenarioPath, "s.txt");
    EXPECT_EQ(options.outDir, "o");
    EXPECT_FALSE(help);
}

}  // namespace
}  // namespace simhost
