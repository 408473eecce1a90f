// How a run of the simulated host ends. A host process never runs the
// system's own teardown (see simhost/host_exit.h), so these show what that
// leaves to the tests: a crash while the scenario plays still fails its test,
// and the plug-in's own unload, which the host's exit skips, is played on
// purpose in the middle of a game.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// A target taking a hit and a vehicle losing health: the bar, popups, fonts
// and the vehicle table are all in use by the end of it.
constexpr const char* kBusyGame =
    "size 320 240\n"
    "load Lumora.asi\n"
    "camera 0 0 0 0 90\n"
    "ped t at 0 10 -1.15 health 100\n"
    "vehicle car at -8 20 -1.1 health 1000\n"
    "target t\n"
    "frame 2\n"
    "ped t health 70\n"
    "vehicle car health 900\n"
    "frame 6\n";

// The failures ExpectGameWentOn reports for run, as one text.
std::string FailuresOfExpectGameWentOn(const RunResult& run) {
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectGameWentOn(run);
    }
    std::string messages;
    for (int i = 0; i < failures.size(); ++i) {
        messages += failures.GetTestPartResult(i).message();
        messages += "\n";
    }
    return messages;
}

struct CrashCase {
    const char* name;
    const char* scenario;  // played after kBusyGame
    const char* lastLogLine;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class HostCrash : public testing::TestWithParam<CrashCase> {};

TEST_P(HostCrash, FailsItsTestNamingTheLastLineOfTheLog) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run(std::string(kBusyGame) + GetParam().scenario);

    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.LogLines("end").empty());
    ASSERT_FALSE(run.log.empty());
    EXPECT_EQ(run.log.back(), GetParam().lastLogLine);
    const std::string failures = FailuresOfExpectGameWentOn(run);
    EXPECT_NE(failures.find(std::string("\"") + GetParam().lastLogLine + "\""), std::string::npos)
        << failures;
}

INSTANTIATE_TEST_SUITE_P(
    Where, HostCrash,
    testing::Values(CrashCase{"InTheHostsOwnCode", "log before the fault\nfault\nframe\n",
                              "fault: writing to a page that allows no access"},
                    // The plug-in leaves its hooks in place when it is unloaded: the next
                    // frame's call runs into code that is gone.
                    CrashCase{"InThePluginsCodeAfterItsUnload", "unload Lumora.asi\nframe\n",
                              "unload Lumora.asi ok gone=yes"}),
    [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(PluginUnload, InTheMiddleOfAGameLeavesTheGameAndItsDeviceRunning) {
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run(std::string(kBusyGame) +
                                   "unload Lumora.asi\n"
                                   // Its hooks point into freed code: the game's
                                   // calls are laid out again.
                                   "site-code frame plain\n"
                                   "site-code patch plain\n"
                                   "frame\n"
                                   "patch-event\n"
                                   "save after-unload\n");

    EXPECT_EQ(ExpectGameWentOn(run), 9);
    EXPECT_EQ(run.LogLines("unload Lumora.asi ok gone=yes").size(), 1u) << run.output;
    const DeviceFrame* busy = run.Frame(8);
    ASSERT_NE(busy, nullptr);
    EXPECT_GT(busy->Texts().size(), 0u);  // the plug-in was drawing popups until then
    const DeviceFrame* after = run.Frame(9);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->calls.empty());
    EXPECT_EQ(Field(run.LogLines("patch-event").at(0), "result"), "ok");
    EXPECT_GT(run.SavedFrame("after-unload.png").width, 0);
}

}  // namespace
}  // namespace lumora::e2e
