// How the preview tells what became of a host process: its result file
// decides, and only a host that left none is judged by its exit code.
#include <gtest/gtest.h>

#include <string>

#include "preview/host_result.h"

namespace preview {
namespace {

struct VerdictCase {
    const char* name;
    std::string resultText;  // "" when the host left no result file
    unsigned long exitCode;
    HostExit expected;
    std::string reason;
};

class HostVerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(HostVerdictTest, FollowsTheResultFileOverTheExitCode) {
    const VerdictCase& c = GetParam();
    const HostVerdict verdict = JudgeHostRun(c.resultText, c.exitCode, "frame 12 clock=100192");
    EXPECT_EQ(verdict.exit, c.expected);
    EXPECT_EQ(verdict.reason, c.reason);
}

const std::string kStopped =
    "the simulated game stopped (exit code 0xc0000005) after \"frame 12 clock=100192\"; the "
    "plug-in may have crashed it";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostVerdictTest,
    testing::Values(
        VerdictCase{"Rendered", HostResultText(kHostOk, ""), 0, kHostOk, ""},
        // Everything was on disk when it died on its way out: the render stands.
        VerdictCase{"CrashedAfterItsResult", HostResultText(kHostOk, ""), 0xC0000005, kHostOk, ""},
        VerdictCase{"SceneLine", HostResultText(kHostSceneFailed, "s.txt:3: frame: no"),
                    kHostSceneFailed, kHostSceneFailed, "s.txt:3: frame: no"},
        VerdictCase{"PluginLoad", HostResultText(kHostPluginFailed, "Lumora.asi failed to load"),
                    kHostPluginFailed, kHostPluginFailed, "Lumora.asi failed to load"},
        VerdictCase{"CrashedBeforeItsResult", "", 0xC0000005, kHostBroken, kStopped},
        VerdictCase{"CutShortResult", "0", 0xC0000005, kHostBroken, kStopped},
        VerdictCase{"UnknownOutcome", "7\nwhat", 0xC0000005, kHostBroken, kStopped}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST(HostVerdict, SaysSoWhenTheHostLeftNoLog) {
    EXPECT_EQ(JudgeHostRun("", 5, "").reason,
              "the simulated game stopped (exit code 0x5); the plug-in may have crashed it");
}

}  // namespace
}  // namespace preview
