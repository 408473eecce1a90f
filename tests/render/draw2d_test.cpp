/*
 * Checks the two drawing helpers by the device calls they make: each test hands a RecordingDevice
 * to the helper, then reads back the calls it logged. The state setup is compared as one full
 * list, so an extra, missing or moved call fails. The rectangle is checked field by field, down to
 * its four vertices.
 */
#include "render/draw2d.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "support/recording_device.h"

namespace lumora {
namespace {

using test::DeviceCall;
using test::DeviceMethod;
using test::RecordingDevice;

using CallTuple =
    std::tuple<DeviceMethod, std::uint32_t, std::uint32_t, std::uint32_t, const void*>;

// Turns the calls into tuples, which compare with == as a whole list. Vertices are not carried
// over, so a test that cares about them reads the DeviceCall itself.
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
    // Each of the four stages is first cleared and disabled. Stage 0 is set up again after the
    // loop, so the order counts: disabling it last would undo the diffuse-only setup.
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
    // Stops here on a wrong count, because both entries are indexed below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, DeviceMethod::SetFVF);
    EXPECT_EQ(calls[0].arg0, 0x44u);
    EXPECT_EQ(calls[1].method, DeviceMethod::DrawPrimitiveUP);
    EXPECT_EQ(calls[1].arg0, 5u);   // D3DPT_TRIANGLESTRIP
    EXPECT_EQ(calls[1].arg1, 2u);   // two triangles
    // Five members of four bytes each: x, y, z, rhw and diffuse.
    EXPECT_EQ(calls[1].arg2, 20u);  // stride

    // Strip order is left then right at y, then left then right at y + height. With x 10.5, width
    // 30, y 20.25 and height -4, the far edges are 40.5 and 16.25. These values are exact in a
    // float, so plain equality works.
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

}  // namespace
}  // namespace lumora
