// The simulated host itself, as a test or a player starts it: the folders it
// is given.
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

}  // namespace
}  // namespace lumora::e2e
