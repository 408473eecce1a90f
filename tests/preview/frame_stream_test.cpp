/*
 * Checks the file that carries frames from the host to the preview, by writing it with one set of
 * functions and reading it with the other. A stream is started before frames are appended; the
 * reader then updates an index of whole records and uses its entries to fetch pixels. The index is
 * kept between updates, so it can follow a file that is still growing.
 */
#include "preview/frame_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/temp_dir.h"

namespace preview {
namespace {

// Counts this process's open descriptors through Linux's /proc. Listing the folder opens a
// descriptor too, but it does so in every call, so comparing two counts cancels it out.
std::ptrdiff_t OpenFiles() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// A frames file that opens but can't take the stream's first bytes (a full
// disk) is closed again, not left open for the rest of the host's run.
TEST(FrameStream, OneThatCantStartIsClosed) {
    const std::ptrdiff_t before = OpenFiles();
    // Opening /dev/full works and writing to it fails for lack of space. With buffered output that
    // shows only once the bytes are flushed.
    EXPECT_EQ(CreateFrameStream("/dev/full"), nullptr);
    EXPECT_EQ(OpenFiles(), before);

    lumora::test::TempDir dir;
    // The result is a temporary that dies with this statement, and the count below shows that its
    // file is closed with it.
    EXPECT_NE(CreateFrameStream(dir.File("frames.bin")), nullptr);
    EXPECT_EQ(OpenFiles(), before);
}

TEST(FrameStream, ReadsBackWhatTheHostWrote) {
    lumora::test::TempDir dir;
    const std::string path = dir.File("frames.bin");
    const Image first = MakeImage(5, 3, 0xFF112233);
    Image second = MakeImage(2, 2, 0);
    // Values with the top byte set must come back whole, not masked to 24 bits.
    second.pixels = {1, 0xFFFFFFFF, 0x80000000, 42};
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(StartFrameStream(out));
    ASSERT_TRUE(AppendFrame(out, 7, 100033, 5, 3, first.pixels.data()));
    // Another size and a skipped number: the index must step by each record's own length and keep
    // the number as given.
    ASSERT_TRUE(AppendFrame(out, 9, 100066, 2, 2, second.pixels.data()));
    std::fclose(out);

    std::FILE* in = std::fopen(path.c_str(), "rb");
    FrameIndex index;
    UpdateFrameIndex(in, index);
    ASSERT_TRUE(index.valid);
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[1].number, 9);
    EXPECT_EQ(index.entries[1].clockMs, 100066u);
    Image read;
    ASSERT_TRUE(ReadStreamFrame(in, index.entries[0], read));
    EXPECT_EQ(read.pixels, first.pixels);
    // The same image is reused, so reading must shrink it from 15 pixels to 4.
    ASSERT_TRUE(ReadStreamFrame(in, index.entries[1], read));
    EXPECT_EQ(read.pixels, second.pixels);
    EXPECT_EQ(read.width, 2);
    std::fclose(in);
}

// The preview reads while the host writes: a record cut short is not there
// yet, and comes in once it is whole.
TEST(FrameStream, ARecordCutShortIsLeftForLater) {
    lumora::test::TempDir dir;
    const std::string path = dir.File("frames.bin");
    const Image frame = MakeImage(4, 4, 0xFF00FF00);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(StartFrameStream(out));
    ASSERT_TRUE(AppendFrame(out, 1, 1, 4, 4, frame.pixels.data()));
    std::fclose(out);
    const std::string whole = lumora::test::TempDir::Read(path);

    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{20}, whole.size() - 1}) {
        dir.Write("frames.bin", whole.substr(0, cut));
        std::FILE* in = std::fopen(path.c_str(), "rb");
        FrameIndex index;
        UpdateFrameIndex(in, index);
        EXPECT_TRUE(index.valid) << "cut at " << cut;
        EXPECT_TRUE(index.entries.empty()) << "cut at " << cut;
        std::fclose(in);
    }
    // The file still lacks its last byte here. The same index is then updated from the whole file
    // and must pick up the record it passed over before.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    FrameIndex index;
    UpdateFrameIndex(in, index);
    std::fclose(in);
    dir.Write("frames.bin", whole);
    in = std::fopen(path.c_str(), "rb");
    UpdateFrameIndex(in, index);
    EXPECT_EQ(index.entries.size(), 1u);
    std::fclose(in);
}

TEST(FrameStream, AnotherFileIsNoStream) {
    lumora::test::TempDir dir;
    const std::string path = dir.Write("frames.bin", "\x89PNG\r\n\x1a\nmore bytes than that");
    std::FILE* in = std::fopen(path.c_str(), "rb");
    FrameIndex index;
    UpdateFrameIndex(in, index);
    EXPECT_FALSE(index.valid);
    std::fclose(in);
}

}  // namespace
}  // namespace preview
