// The simulated host itself, as a test or a player starts it: the folders it
// is given, and a scene that asks for more than the host holds.
#include <gtest/gtest.h>

#include <string>

#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// Relative folders are taken from the folder the host starts in, once: the
// plug-in loads from the game folder and writes its settings there, and the
// log, the device calls and the saved frame all land in the output folder.
TEST(SimulatedHost, TakesRelativeFoldersFromTheFolderItStartsIn) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run =
        game.Run("size 64 48\nload Lumora.asi\nframe\nsave shot\n", 600, HostPaths::kRelative);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.LogLines("load Lumora.asi ok").size(), 1u);
    EXPECT_TRUE(game.Exists("Lumora.ini"));
    EXPECT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.SavedFrame("shot.png").width, 64);
}

TEST(SimulatedHost, StopsAtAGameFolderItCannotEnter) {
    SimHostGame game;
    game.RemoveGameFolder();
    const RunResult run = game.Run("frame\n");

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("simhost: can't enter the game folder "), std::string::npos)
        << run.output;
}

// A scene holds 64 pedestrians besides the player. One more stops the script
// at its line, as a vehicle past the pool's slots does, in place of taking
// over another pedestrian's record.
TEST(SimulatedHost, StopsAtAPedestrianPastTheLastRecord) {
    std::string scenario = "size 64 48\n";
    for (int i = 1; i <= 64; ++i) {
        scenario += "ped p" + std::to_string(i) + " at 0 " + std::to_string(i) + " 0\n";
    }
    scenario += "target p64\nframe\nped p65\n";  // line 68
    SimHostGame game;
    const RunResult run = game.Run(scenario);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.LogLines("frame 1 ").size(), 1u) << run.output;
    EXPECT_NE(run.output.find("scenario.txt:68: ped: the pool is full"), std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace lumora::e2e
