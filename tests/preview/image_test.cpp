/*
 * Checks two picture operations pixel by pixel. Resize must give each result pixel the average of
 * the source area it covers, with partly covered pixels weighted by their share, and Blit must
 * copy only the part of a patch that falls on the target.
 */
#include "preview/image.h"

#include <gtest/gtest.h>

namespace preview {
namespace {

// The height follows from the pixel count, so it has to be worked out before the pixels are moved
// away. The count should be a multiple of the width.
Image Row(std::vector<std::uint32_t> pixels, int width) {
    Image image;
    image.width = width;
    image.height = static_cast<int>(pixels.size()) / width;
    image.pixels = std::move(pixels);
    return image;
}

struct ResizeCase {
    const char* name;
    Image source;
    int width;
    int height;
    std::vector<std::uint32_t> expected;  // 0xRRGGBB
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeCases : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeCases, AveragesTheAreaEachPixelCovers) {
    const ResizeCase& c = GetParam();
    const Image result = Resize(c.source, c.width, c.height);
    ASSERT_EQ(result.pixels.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(result.pixels[i] & 0xFFFFFF, c.expected[i]) << "pixel " << i;
    }
}

// In halves, each channel is 255 in one pixel of four: 63.75, rounded to 0x40. In thirds, each
// result covers 1.5 source pixels: (0 + 150 / 2) / 1.5 = 50 = 0x32, and (150 / 2 + 255) / 1.5 =
// 220 = 0xDC.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeCases,
    ::testing::Values(
        ResizeCase{"same_size", Row({0x010203, 0x040506}, 2), 2, 1, {0x010203, 0x040506}},
        ResizeCase{"halves", Row({0x000000, 0x0000FF, 0xFF0000, 0x00FF00}, 2), 1, 1, {0x404040}},
        // Three into two: each takes one whole pixel and half of the middle one.
        ResizeCase{"thirds", Row({0x000000, 0x000096, 0x0000FF}, 3), 2, 1, {0x000032, 0x0000DC}},
        // A one-pixel line in a large area still leaves a trace.
        ResizeCase{
            "thin_line_stays", Row({0, 0, 0, 0xFFFFFF, 0, 0, 0, 0}, 8), 2, 1, {0x404040, 0x000000}},
        ResizeCase{
            "stretches", Row({0x0A0A0A}, 1), 2, 2, {0x0A0A0A, 0x0A0A0A, 0x0A0A0A, 0x0A0A0A}}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

TEST(Blit, ClipsAtEveryEdge) {
    const Image patch = MakeImage(3, 3, 0xAA);
    // The first two places leave one corner pixel of the patch on the target, at (0, 0) and (3,
    // 3). The last two miss it entirely and must change nothing.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-2, -2}, {3, 3}, {-5, 0}, {9, 1}}) {
        Image target = MakeImage(4, 4, 0);
        Blit(patch, target, x, y);
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 4; ++tx) {
                const bool inside = tx >= x && tx < x + 3 && ty >= y && ty < y + 3;
                EXPECT_EQ(target.At(tx, ty), inside ? 0xAAu : 0u)
                    << "patch at " << x << "," << y << " pixel " << tx << "," << ty;
            }
        }
    }
}

}  // namespace
}  // namespace preview
