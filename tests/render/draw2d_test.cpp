#include "render/draw2d.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "support/fake_host.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::DeviceCall;
using test::DeviceMethod;
using test::FakeHost;
using test::RecordingDevice;

using CallTuple =
    std::tuple<DeviceMethod, std::uint32_t, std::uint32_t, std::uint32_t, const void*>;

std::vector<CallTuple> Tuples(const std::vector<DeviceCall>& calls) {
    std::vector<CallTuple> tuples;
    for (const DeviceCall& c : calls) {
        tuples.emplace_back(c.method, c.arg0, c.arg1, c.arg2, c.pointer);
    }
    return tuples;
}

TEST(SetupOverlayRenderStateTest, MakesExactlyTheOverlayCallsInOrder) {
    RecordingDevice device;
    SetupOverlayRenderState(&device);

    // The game's raw values, so a wrong constant shows as well as a wrong order.
    constexpr DeviceMethod RS = DeviceMethod::SetRenderState;
    constexpr DeviceMethod TSS = DeviceMethod::SetTextureStageState;
    std::vector<CallTuple> expected = {
        {RS, 7, 0, 0, nullptr},  {RS, 14, 0, 0, nullptr},    {RS, 27, 1, 0, nullptr},
        {RS, 19, 5, 0, nullptr}, {RS, 20, 6, 0, nullptr},    {RS, 137, 0, 0, nullptr},
        {RS, 22, 1, 0, nullptr}, {RS, 168, 0xF, 0, nullptr}, {RS, 174, 0, 0, nullptr},
        {RS, 52, 0, 0, nullptr},
    };
    for (std::uint32_t stage = 0; stage < 4; ++stage) {
        expected.push_back({DeviceMethod::SetTexture, stage, 0, 0, nullptr});
        expected.push_back({TSS, stage, 1, 1, nullptr});  // COLOROP = DISABLE
        expected.push_back({TSS, stage, 4, 1, nullptr});  // ALPHAOP = DISABLE
    }
    expected.push_back({TSS, 0, 1, 2, nullptr});  // COLOROP = SELECTARG1
    expected.push_back({TSS, 0, 2, 0, nullptr});  // COLORARG1 = DIFFUSE
    expected.push_back({TSS, 0, 4, 2, nullptr});  // ALPHAOP = SELECTARG1
    expected.push_back({TSS, 0, 5, 0, nullptr});  // ALPHAARG1 = DIFFUSE
    expected.push_back({DeviceMethod::SetPixelShader, 0, 0, 0, nullptr});
    expected.push_back({DeviceMethod::SetVertexShader, 0, 0, 0, nullptr});

    EXPECT_EQ(Tuples(device.Calls()), expected);
}

TEST(FillRectTest, DrawsOneStripOfFourVerticesWithTheScreenVertexFormat) {
    RecordingDevice device;
    // Fractions pass unsnapped; a negative height gives the mirrored rectangle.
    FillRect(&device, 10.5f, 20.25f, 30.0f, -4.0f, 0x80FF0000u);

    const auto& calls = device.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, DeviceMethod::SetFVF);
    EXPECT_EQ(calls[0].arg0, 0x44u);
    EXPECT_EQ(calls[1].method, DeviceMethod::DrawPrimitiveUP);
    EXPECT_EQ(calls[1].arg0, 5u);   // D3DPT_TRIANGLESTRIP
    EXPECT_EQ(calls[1].arg1, 2u);   // two triangles
    EXPECT_EQ(calls[1].arg2, 20u);  // stride

    const float corners[4][2] = {
        {10.5f, 20.25f}, {40.5f, 20.25f}, {10.5f, 16.25f}, {40.5f, 16.25f}};
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex& v = calls[1].vertices[i];
        EXPECT_EQ(v.x, corners[i][0]) << "vertex " << i;
        EXPECT_EQ(v.y, corners[i][1]) << "vertex " << i;
        EXPECT_EQ(v.z, 0.0f) << "vertex " << i;
        EXPECT_EQ(v.rhw, 1.0f) << "vertex " << i;
        EXPECT_EQ(v.diffuse, 0x80FF0000u) << "vertex " << i;
    }
}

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
    host_.projection = {c.originX, 300.0f, 10.0f, c.accept};
    const Vec3 world{2.0f, 7.0f, 3.0f};
    float x = -1.0f;
    float y = -2.0f;

    EXPECT_EQ(WorldToScreen(world, x, y), c.expectedResult);
    EXPECT_EQ(x, c.expectedX);
    EXPECT_EQ(y, c.expectedY);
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
