// World points to screen pixels through the game's routine.
#include "screen/projection.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/fake_host.h"

namespace lumora {
namespace {

using test::FakeHost;

// One call to the fake routine: whether it accepts, where its origin lies, and what the caller's
// outputs hold afterwards.
struct ProjectionCase {
    const char* name;
    bool accept;
    float originX;
    bool expectedResult;
    float expectedX;
    float expectedY;
};

void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

class WorldToScreenTest : public testing::TestWithParam<ProjectionCase> {
protected:
    FakeHost host_;
};

TEST_P(WorldToScreenTest, WritesTheGamesPointOnlyWhenItAccepts) {
    const ProjectionCase& c = GetParam();
    // With origin (400, 300) and scale 10, the point (2, 7, 3) lands at x = 400 + 2 * 10 = 420 and
    // y = 300 - 3 * 10 = 270. The world's y of 7 plays no part.
    host_.projection = {c.originX, 300.0f, 10.0f, c.accept};
    const Vec3 world{2.0f, 7.0f, 3.0f};
    // Start values that no accepted case produces, so a rejected call that wrote to the outputs
    // would show.
    float x = -1.0f;
    float y = -2.0f;

    EXPECT_EQ(WorldToScreen(world, x, y), c.expectedResult);
    EXPECT_EQ(x, c.expectedX);
    EXPECT_EQ(y, c.expectedY);
    // The routine is asked exactly once, also when it rejects, and gets the world point unchanged.
    ASSERT_EQ(host_.ProjectedCount(), 1u);
    EXPECT_EQ(host_.Projected(0).x, 2.0f);
    EXPECT_EQ(host_.Projected(0).y, 7.0f);
    EXPECT_EQ(host_.Projected(0).z, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldToScreenTest,
    testing::Values(ProjectionCase{"Accepted", true, 400.0f, true, 420.0f, 270.0f},
                    // Bounds belong to the callers: a point off the render target comes back as is.
                    ProjectionCase{"AcceptedOffScreen", true, -5000.0f, true, -4980.0f, 270.0f},
                    ProjectionCase{"RejectedLeavesTheOutputs", false, 400.0f, false, -1.0f, -2.0f}),
    [](const testing::TestParamInfo<ProjectionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora
