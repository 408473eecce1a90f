/*
 * Checks the build-word test and the callback table of a host event on events built by hand; those
 * marked as already hooked take and run callbacks without a game process.
 */
#include "game/host_events.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_facts.h"

namespace lumora {
namespace {

TEST(HostBuildWord, OnlyTheTwoBuildsOfTheGameAreSupported) {
    EXPECT_TRUE(IsSupportedHostBuildWord(0x53EC8B55));
    EXPECT_TRUE(IsSupportedHostBuildWord(0x16197BE9));
    // 0x53EC8B56 is one off the first supported word and 0x558BEC53 is its bytes reversed, so
    // neither a near match nor the wrong byte order passes.
    for (const std::uint32_t other : {0x0u, 0x53EC8B56u, 0x558BEC53u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(IsSupportedHostBuildWord(other)) << std::hex << other;
    }
}

// The lambdas capture nothing, so they record here; the test clears it before each run.
std::vector<std::string> ran;

TEST(HostEventCallbacks, RunInTheOrderAddedAndAThrowStopsOnlyThatRun) {
    HostEvent event = {0x10, {}, 0, true, 0, 0, {}};  // hook already decided
    AddCallbackAfter(event, [] { ran.push_back("first"); });
    AddCallbackAfter(event, [] { throw std::runtime_error("out of memory"); });
    AddCallbackAfter(event, [] { ran.push_back("third"); });

    ran.clear();
    RunHostEventCallbacks(event);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    ran.clear();
    // The callback that threw stays in the table and stops the second run at the same place.
    RunHostEventCallbacks(event);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
}

TEST(HostEventCallbacks, OutsideTheGameNoHookIsPlaced) {
    // In this test process there is no game code at 0x401000.
    HostEvent event = {0x53E293, {}, 0, false, 0, 0, {}};
    AddCallbackAfter(event, [] {});
    EXPECT_TRUE(event.hookAttempted);
    EXPECT_EQ(event.originalTarget, 0u);  // a placed hook keeps the routine it calls
    EXPECT_EQ(event.callbackCount, 1);
}

TEST(HostEventCallbacks, ExtraCallbacksBeyondTheTableAreDropped) {
    HostEvent event = {0x10, {}, 0, true, 0, 0, {}};
    for (int i = 0; i < kMaxHostCallbacks + 3; ++i) {
        AddCallbackAfter(event, [] {});
    }
    EXPECT_EQ(event.callbackCount, kMaxHostCallbacks);
}

}  // namespace
}  // namespace lumora
