// The animated PNG as a viewer reads it: libpng decodes every frame, and the
// frames laid over each other must give back exactly what went in.
#include "preview/apng_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "preview/apng_decode.h"
#include "support/temp_dir.h"

namespace preview {
namespace {

using testing::Apng;
using testing::DecodeApng;

// The seed fixes the picture, as std::mt19937 gives the same sequence everywhere. The mask keeps
// the top byte zero: the round trip masks the decoded pixel but not the input, so a set top byte
// here would fail the comparison.
Image Noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Image image = MakeImage(width, height, 0);
    for (std::uint32_t& pixel : image.pixels) pixel = random() & 0xFFFFFF;
    return image;
}

// Works on its own copy, so the base stays as it was and calls can be nested to change several
// pixels. Rows lie one after another: (8, 6) in a picture 9 wide is index 6 * 9 + 8 = 62, the last
// of 63. Nothing checks x and y, so they must lie inside the picture.
Image WithPixel(Image image, int x, int y, std::uint32_t color) {
    image.pixels[static_cast<std::size_t>(y) * image.width + x] = color;
    return image;
}

// The frames must number at least one and share one size, since the writer is started with the
// size of frames[0]. The rects must number one fewer than the frames.
struct Sequence {
    const char* name;
    std::function<std::vector<Image>()> frames;
    std::vector<ApngRect> rects;  // stored rectangles of the frames after the first
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const Sequence& c, std::ostream* os) { *os << c.name; }

const Image kSky = MakeImage(9, 7, 0x3F6E9E);

class ApngRoundTrip : public ::testing::TestWithParam<Sequence> {};

TEST_P(ApngRoundTrip, DecodesToTheFramesWritten) {
    const Sequence& sequence = GetParam();
    const std::vector<Image> frames = sequence.frames();
    lumora::test::TempDir dir;
    const std::string path = dir.File("a.png");
    ApngWriter writer;
    std::string whyNot;
    ASSERT_TRUE(StartApng(writer, path, frames[0].width, frames[0].height, whyNot)) << whyNot;
    for (const Image& frame : frames) {
        ASSERT_TRUE(AddApngFrame(writer, frame, 1, 30, whyNot)) << whyNot;
    }
    ASSERT_TRUE(FinishApng(writer, whyNot)) << whyNot;

    Apng apng;
    ASSERT_TRUE(DecodeApng(lumora::test::TempDir::Read(path), apng, whyNot)) << whyNot;
    ASSERT_TRUE(apng.hasActl);
    EXPECT_EQ(apng.plays, 0u) << "loops for ever";
    ASSERT_EQ(apng.declaredFrames, frames.size());
    ASSERT_EQ(apng.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(apng.frames[i].delayNum, 1);
        EXPECT_EQ(apng.frames[i].delayDen, 30);
        for (std::size_t p = 0; p < frames[i].pixels.size(); ++p) {
            // The picture is the whole canvas after this frame, so a frame stored as one pixel
            // must still give back all the others from the frames before it.
            ASSERT_EQ(apng.frames[i].picture.pixels[p] & 0xFFFFFF, frames[i].pixels[p])
                << "frame " << i << " pixel " << p;
        }
        if (i > 0) {
            // The first frame has no entry, so frame 1 reads rects[0].
            const ApngRect& want = sequence.rects[i - 1];
            EXPECT_EQ(apng.frames[i].x, want.x) << "frame " << i;
            EXPECT_EQ(apng.frames[i].y, want.y) << "frame " << i;
            EXPECT_EQ(apng.frames[i].width, want.width) << "frame " << i;
            EXPECT_EQ(apng.frames[i].height, want.height) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ApngRoundTrip,
    ::testing::Values(
        Sequence{"one_frame", [] { return std::vector<Image>{kSky}; }, {}},
        Sequence{"unchanged_frames_keep_one_pixel_each",
                 [] {
                     // Nothing changes between these frames, yet APNG allows no frame of zero
                     // width or height, so a single pixel at the origin is stored.
                     return std::vector<Image>{kSky, kSky, kSky};
                 },
                 {{0, 0, 1, 1}, {0, 0, 1, 1}}},
        Sequence{"corner_pixels",
                 [] {
                     // The third frame starts from the plain sky again, so it differs from the
                     // second at both (8, 6) and (0, 0). One rectangle around two opposite corners
                     // is the full 9 by 7.
                     return std::vector<Image>{kSky, WithPixel(kSky, 8, 6, 0xFF0000),
                                               WithPixel(kSky, 0, 0, 0x00FF00)};
                 },
                 {{8, 6, 1, 1}, {0, 0, 9, 7}}},
        Sequence{
            "noise_through_every_filter",
            [] {
                return std::vector<Image>{Noise(33, 17, 1), Noise(33, 17, 2), Noise(33, 17, 3)};
            },
            {{0, 0, 33, 17}, {0, 0, 33, 17}}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

TEST(ApngWriter, RefusesWhatItCantWrite) {
    lumora::test::TempDir dir;
    ApngWriter writer;
    std::string whyNot;
    EXPECT_FALSE(StartApng(writer, dir.File("no/such/folder.png"), 4, 4, whyNot));

    // The same writer is used again, so a start that failed must leave it fit for another.
    ASSERT_TRUE(StartApng(writer, dir.File("a.png"), 4, 4, whyNot));
    EXPECT_FALSE(AddApngFrame(writer, MakeImage(5, 4, 0), 1, 30, whyNot)) << "another size";
    // The refused frame must not count, or this would succeed.
    EXPECT_FALSE(FinishApng(writer, whyNot)) << "no frame at all";
}

TEST(ChangedRect, BoundsEveryDifferenceAndIgnoresTheTopByte) {
    const Image base = MakeImage(6, 5, 0xFF102030);
    EXPECT_EQ(ChangedRect(base, base).width, 0);
    EXPECT_EQ(ChangedRect(base, WithPixel(base, 2, 2, 0x00102030)).width, 0);
    // The changes at (1, 3) and (4, 1) span columns 1 to 4 and rows 1 to 3, both ends included,
    // hence 4 by 3.
    const ApngRect rect = ChangedRect(base, WithPixel(WithPixel(base, 1, 3, 0), 4, 1, 0));
    EXPECT_EQ(rect.x, 1);
    EXPECT_EQ(rect.y, 1);
    EXPECT_EQ(rect.width, 4);
    EXPECT_EQ(rect.height, 3);
}

}  // namespace
}  // namespace preview
