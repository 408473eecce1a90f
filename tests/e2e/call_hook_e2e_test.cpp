// The real plug-in's call hooks in the simulated host, on the hard paths:
// game code that passes stack arguments to the hooked routine (popped by the
// caller or by the routine), and the hooked call executed again from inside
// its own routine, deeper than the hook keeps return addresses for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/simhost_run.h"
#include "game/host_events.h"

namespace lumora::e2e {
namespace {

struct Shapes {
    const char* frame;  // the code around 0x53E293, and so its routine's convention
    const char* patch;  // the code around 0x748CFB
};

void PrintTo(const Shapes& shapes, std::ostream* out) {
    *out << "frame " << shapes.frame << ", patch " << shapes.patch;
}

// More executions of the frame's call than the hook tracks.
constexpr int kExecutions = kMaxHookNesting + 4;

// What happened around the frame call, from the host log: "routine D" when the
// frame routine starts at depth D, "back D" when the execution at depth D has
// come back to the routine that made it, "lumora" for our frame callback (it
// asks the host for the player, once or twice a run), "frame" when the
// game's own execution is back.
std::vector<std::string> FrameCallEvents(const RunResult& run) {
    std::vector<std::string> events;
    for (const std::string& line : run.log) {
        if (line.rfind("host-frame-routine", 0) == 0) {
            events.push_back("routine " + Field(line, "depth"));
        } else if (line.rfind("nested-call", 0) == 0) {
            events.push_back("back " + Field(line, "depth"));
        } else if (line.rfind("frame ", 0) == 0) {
            events.push_back("frame");
        } else if (line.rfind("find-player-ped", 0) == 0 &&
                   (events.empty() || events.back() != "lumora")) {
            events.push_back("lumora");
        }
    }
    return events;
}

// One frame whose call runs `executions` deep: every execution the hook
// tracks ends with our callback, the deeper ones without.
std::vector<std::string> ExpectedFrame(int executions) {
    std::vector<std::string> events;
    for (int depth = 0; depth < executions; ++depth) {
        events.push_back("routine " + std::to_string(depth));
    }
    for (int depth = executions - 1; depth >= 0; --depth) {
        if (depth < kMaxHookNesting) {
            events.push_back("lumora");
        }
        if (depth > 0) {
            events.push_back("back " + std::to_string(depth));
        }
    }
    events.push_back("frame");
    return events;
}

void ExpectArguments(const std::vector<std::string>& lines, const std::string& convention) {
    for (const std::string& line : lines) {
        if (convention == "plain") {
            EXPECT_EQ(Field(line, "args"), "") << line;
        } else {
            EXPECT_EQ(Field(line, "convention"), convention) << line;
            EXPECT_EQ(Field(line, "args"), "ok") << line;
        }
    }
}

class HookedCallShapes : public testing::TestWithParam<Shapes> {};

TEST_P(HookedCallShapes, ArgumentsResultsRegistersAndStackSurviveEveryDepth) {
    const Shapes shapes = GetParam();
    SimHostGame game;
    game.InstallPlugin();
    const RunResult run = game.Run(std::string("site-code frame ") + shapes.frame +
                                   "\n"
                                   "site-code patch " +
                                   shapes.patch +
                                   "\n"
                                   "load Lumora.asi\n"
                                   "sites\n"
                                   "frame\n"
                                   "nest " +
                                   std::to_string(kExecutions) +
                                   "\n"
                                   "frame\n"
                                   "nest 1\n"
                                   "frame\n"
                                   "patch-event\n"
                                   "patch-event\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& site : run.LogLines("site ")) {
        EXPECT_NE(site.find("(elsewhere)"), std::string::npos) << site;
    }

    // Each execution's routine got its arguments; each execution gave back
    // the routine's result, the caller's registers and its stack pointer.
    ExpectArguments(run.LogLines("host-frame-routine"), shapes.frame);
    ExpectArguments(run.LogLines("host-patch-routine"), shapes.patch);
    EXPECT_EQ(run.LogLines("host-frame-routine").size(), static_cast<std::size_t>(kExecutions + 2));
    std::vector<std::string> returns = run.LogLines("frame ");
    const std::vector<std::string> nested = run.LogLines("nested-call");
    EXPECT_EQ(nested.size(), static_cast<std::size_t>(kExecutions - 1));
    returns.insert(returns.end(), nested.begin(), nested.end());
    for (const std::string& line : returns) {
        EXPECT_EQ(Field(line, "result"), "ok") << line;
        EXPECT_EQ(Field(line, "registers"), "ok") << line;
    }

    // The callback follows each tracked execution only; the frame after the
    // deep one finds the hook back at the top.
    std::vector<std::string> expected = ExpectedFrame(1);
    for (const std::vector<std::string>& frame : {ExpectedFrame(kExecutions), ExpectedFrame(1)}) {
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(FrameCallEvents(run), expected);

    // The float result (st0) comes back through the patch event's hook too.
    const std::vector<std::string> patchRoutine = run.LogLines("host-patch-routine");
    const std::vector<std::string> patchEvents = run.LogLines("patch-event");
    ASSERT_EQ(patchRoutine.size(), 2u);
    ASSERT_EQ(patchEvents.size(), 2u);
    EXPECT_EQ(Field(patchRoutine[0], "byte"), "0x75");
    for (const std::string& event : patchEvents) {
        EXPECT_EQ(Field(event, "result"), "ok") << event;
        EXPECT_EQ(Field(event, "registers"), "ok") << event;
        EXPECT_EQ(Field(event, "byte"), "0xeb") << event;
    }
}

INSTANTIATE_TEST_SUITE_P(Conventions, HookedCallShapes,
                         testing::Values(Shapes{"plain", "plain"}, Shapes{"cdecl", "stdcall"},
                                         Shapes{"stdcall", "cdecl"}),
                         [](const testing::TestParamInfo<Shapes>& info) {
                             return std::string(info.param.frame) + "Frame_" + info.param.patch +
                                    "Patch";
                         });

}  // namespace
}  // namespace lumora::e2e
