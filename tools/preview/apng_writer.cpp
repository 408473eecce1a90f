/*
 * Writes an animation to disk one frame behind its input: each AddApngFrame call writes the frame
 * kept from the call before, then packs and keeps the new one, and FinishApng writes the last. The
 * ApngWriter carries that frame, the picture to compare against and the running sequence number
 * from call to call. StartApng comes first and leaves a frame count of 0, which FinishApng
 * overwrites in place. When AddApngFrame fails the file stays open, and AbandonApng has to close
 * it.
 */
#include "preview/apng_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace preview {
namespace {

// Where acTL's frame count sits: behind the signature, IHDR (12 + 13 bytes)
// and acTL's own length and type.
constexpr long kFrameCountOffset = 8 + 25 + 8;
// The two values work together: a frame leaves the picture standing and its rectangle overwrites
// what was there, so pixels outside the rectangle carry over from the frame before.
constexpr std::uint8_t kDisposeNone = 0;
constexpr std::uint8_t kBlendSource = 0;

using simhost::PngChunk;
using simhost::PutPngU32;

// High byte first, as PNG stores its numbers: 300 goes out as the bytes 1 and 44.
void PutU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

bool WriteChunk(std::FILE* file, const char (&type)[5], const std::string& data) {
    const std::string chunk = PngChunk(type, data);
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

std::string ActlData(std::uint32_t frames) {
    std::string data;
    PutPngU32(data, frames);
    PutPngU32(data, 0);  // plays: loop for ever
    return data;
}

bool Fail(std::string& whyNot, const std::string& reason) {
    whyNot = reason;
    return false;
}

// The sequence number is shared by fcTL and fdAT, while IDAT has none: the first frame takes 0,
// the second 1 and 2, the third 3 and 4.
bool WritePendingFrame(ApngWriter& writer, const std::string& packed, std::string& whyNot) {
    std::string control;
    PutPngU32(control, writer.sequence++);
    PutPngU32(control, static_cast<std::uint32_t>(writer.pendingRect.width));
    PutPngU32(control, static_cast<std::uint32_t>(writer.pendingRect.height));
    PutPngU32(control, static_cast<std::uint32_t>(writer.pendingRect.x));
    PutPngU32(control, static_cast<std::uint32_t>(writer.pendingRect.y));
    // The field has 16 bits, so longer times stop at 65535 ticks; a bare cast would turn 65536
    // into 0.
    PutU16(control, static_cast<std::uint16_t>(std::min(writer.pendingTicks, 0xFFFF)));
    PutU16(control, static_cast<std::uint16_t>(writer.ticksPerSecond));
    control.push_back(static_cast<char>(kDisposeNone));
    control.push_back(static_cast<char>(kBlendSource));
    bool written = WriteChunk(writer.file, "fcTL", control);
    if (writer.framesWritten == 0) {
        written = written && WriteChunk(writer.file, "IDAT", packed);
    } else {
        std::string data;
        PutPngU32(data, writer.sequence++);
        data += packed;
        written = written && WriteChunk(writer.file, "fdAT", data);
    }
    ++writer.framesWritten;
    return written || Fail(whyNot, "can't write the animation (disk full?)");
}

}  // namespace

// Grows the bounds over each differing pixel. Differences at (3,5) and (7,6) give left 3, right 7,
// top 5, bottom 6, so the result is x 3, y 5, width 5, height 2.
ApngRect ChangedRect(const Image& a, const Image& b) {
    int left = a.width;
    int right = -1;
    int top = a.height;
    int bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        const std::uint32_t* rowA = &a.pixels[static_cast<std::size_t>(y) * a.width];
        const std::uint32_t* rowB = &b.pixels[static_cast<std::size_t>(y) * b.width];
        for (int x = 0; x < a.width; ++x) {
            // The mask leaves out the top byte, which the stored RGB rows don't hold either.
            if (((rowA[x] ^ rowB[x]) & 0xFFFFFF) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    // right is still -1 only when no pixel differed.
    if (right < 0) {
        return ApngRect{};
    }
    return ApngRect{left, top, right - left + 1, bottom - top + 1};
}

bool PackPngRows(const Image& image, const ApngRect& rect, std::string& packed) {
    return simhost::PackPngRows(image.pixels.data(), image.width, rect, packed);
}

bool StartApng(ApngWriter& writer, const std::string& path, int width, int height,
               std::string& whyNot) {
    writer = ApngWriter{};
    writer.file = std::fopen(path.c_str(), "wb");
    if (writer.file == nullptr) {
        return Fail(whyNot, "can't create " + path);
    }
    writer.width = width;
    writer.height = height;
    const bool written = std::fwrite(simhost::kPngSignature, 1, sizeof simhost::kPngSignature,
                                     writer.file) == sizeof simhost::kPngSignature &&
                         WriteChunk(writer.file, "IHDR", simhost::PngHeaderData(width, height)) &&
                         WriteChunk(writer.file, "acTL", ActlData(0));
    if (!written) {
        AbandonApng(writer);
        return Fail(whyNot, "can't write " + path);
    }
    return true;
}

bool AddApngFrame(ApngWriter& writer, const Image& frame, int delayNum, int delayDen,
                  std::string& whyNot) {
    if (frame.width != writer.width || frame.height != writer.height) {
        return Fail(whyNot, "a frame of another size than the animation");
    }
    // The first frame has to cover the whole picture, as it is also the default image.
    ApngRect rect{0, 0, frame.width, frame.height};
    if (writer.pending) {
        if (delayDen != writer.ticksPerSecond) {
            return Fail(whyNot, "frames of one animation must share their time unit");
        }
        rect = ChangedRect(writer.shown, frame);
        if (rect.width == 0) {
            // Still a frame of its own, so the file keeps its frame rate:
            // one pixel, as it was.
            rect = ApngRect{0, 0, 1, 1};
        }
        // Must run before the packing below, which reuses pendingData, and before the rectangle
        // and ticks are replaced.
        if (!WritePendingFrame(writer, writer.pendingData, whyNot)) {
            return false;
        }
    }
    if (!PackPngRows(frame, rect, writer.pendingData)) {
        return Fail(whyNot, "zlib could not pack a frame");
    }
    writer.pending = true;
    writer.pendingRect = rect;
    writer.pendingTicks = delayNum;
    writer.ticksPerSecond = delayDen;
    writer.shown = frame;
    return true;
}

bool FinishApng(ApngWriter& writer, std::string& whyNot) {
    if (!writer.pending) {
        AbandonApng(writer);
        return Fail(whyNot, "an animation needs at least one frame");
    }
    if (!WritePendingFrame(writer, writer.pendingData, whyNot)) {
        AbandonApng(writer);
        return false;
    }
    // The frame count is known only now: it goes back into acTL.
    const std::string actl = ActlData(static_cast<std::uint32_t>(writer.framesWritten));
    // The checksum covers the count, so both are replaced: 8 data bytes and 4 of checksum, the
    // same length as those written at the start.
    std::string tail = actl;
    PutPngU32(tail, simhost::PngChunkCrc("acTL", actl));
    // IEND goes first because the seek then leaves the end of the file.
    bool written = WriteChunk(writer.file, "IEND", std::string()) &&
                   std::fseek(writer.file, kFrameCountOffset, SEEK_SET) == 0 &&
                   std::fwrite(tail.data(), 1, tail.size(), writer.file) == tail.size();
    // fclose stands first so that it runs even after a failed write; it also flushes, so its own
    // failure counts.
    written = std::fclose(writer.file) == 0 && written;
    writer.file = nullptr;
    return written || Fail(whyNot, "can't finish the animation (disk full?)");
}

void AbandonApng(ApngWriter& writer) {
    if (writer.file != nullptr) {
        std::fclose(writer.file);
        writer.file = nullptr;
    }
}

}  // namespace preview
