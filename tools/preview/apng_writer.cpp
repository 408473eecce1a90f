#include "apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace preview {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where acTL's frame count sits: behind the signature, IHDR (12 + 13 bytes)
// and acTL's own length and type.
constexpr long kFrameCountOffset = 8 + 25 + 8;
constexpr std::uint8_t kDisposeNone = 0;
constexpr std::uint8_t kBlendSource = 0;

void PutU32(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void PutU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

std::uint32_t ChunkCrc(const char type[4], const std::string& data) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

bool WriteChunk(std::FILE* file, const char type[4], const std::string& data) {
    std::string chunk;
    PutU32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.append(type, 4);
    chunk += data;
    PutU32(chunk, ChunkCrc(type, data));
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

std::string ActlData(std::uint32_t frames) {
    std::string data;
    PutU32(data, frames);
    PutU32(data, 0);  // plays: loop for ever
    return data;
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Filters one row of bytes (3 per pixel) with each of the five PNG filters
// and appends the one whose bytes, read as signed, sum smallest in size: the
// usual guess at what deflate packs best.
void AppendFilteredRow(const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& up,
                       std::vector<std::uint8_t>& out) {
    const std::size_t n = row.size();
    std::vector<std::uint8_t> best;
    long bestCost = -1;
    std::vector<std::uint8_t> candidate(n + 1);
    for (int filter = 0; filter <= 4; ++filter) {
        candidate[0] = static_cast<std::uint8_t>(filter);
        long cost = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= 3 ? row[i - 3] : 0;
            const int above = up[i];
            const int upLeft = i >= 3 ? up[i - 3] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? left
                                  : filter == 2 ? above
                                  : filter == 3 ? (left + above) / 2
                                                : Paeth(left, above, upLeft);
            const auto value = static_cast<std::uint8_t>(row[i] - predictor);
            candidate[i + 1] = value;
            cost += std::abs(static_cast<int>(static_cast<std::int8_t>(value)));
        }
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = candidate;
        }
    }
    out.insert(out.end(), best.begin(), best.end());
}

bool Fail(std::string& whyNot, const std::string& reason) {
    whyNot = reason;
    return false;
}

bool WritePendingFrame(ApngWriter& writer, const std::string& packed, std::string& whyNot) {
    std::string control;
    PutU32(control, writer.sequence++);
    PutU32(control, static_cast<std::uint32_t>(writer.pendingRect.width));
    PutU32(control, static_cast<std::uint32_t>(writer.pendingRect.height));
    PutU32(control, static_cast<std::uint32_t>(writer.pendingRect.x));
    PutU32(control, static_cast<std::uint32_t>(writer.pendingRect.y));
    PutU16(control, static_cast<std::uint16_t>(std::min(writer.pendingTicks, 0xFFFF)));
    PutU16(control, static_cast<std::uint16_t>(writer.ticksPerSecond));
    control.push_back(static_cast<char>(kDisposeNone));
    control.push_back(static_cast<char>(kBlendSource));
    bool written = WriteChunk(writer.file, "fcTL", control);
    if (writer.framesWritten == 0) {
        written = written && WriteChunk(writer.file, "IDAT", packed);
    } else {
        std::string data;
        PutU32(data, writer.sequence++);
        data += packed;
        written = written && WriteChunk(writer.file, "fdAT", data);
    }
    ++writer.framesWritten;
    return written || Fail(whyNot, "can't write the animation (disk full?)");
}

}  // namespace

ApngRect ChangedRect(const Image& a, const Image& b) {
    int left = a.width;
    int right = -1;
    int top = a.height;
    int bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        const std::uint32_t* rowA = &a.pixels[static_cast<std::size_t>(y) * a.width];
        const std::uint32_t* rowB = &b.pixels[static_cast<std::size_t>(y) * b.width];
        for (int x = 0; x < a.width; ++x) {
            if (((rowA[x] ^ rowB[x]) & 0xFFFFFF) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    if (right < 0) {
        return ApngRect{};
    }
    return ApngRect{left, top, right - left + 1, bottom - top + 1};
}

bool PackPngRows(const Image& image, const ApngRect& rect, std::string& packed) {
    std::vector<std::uint8_t> filtered;
    filtered.reserve(static_cast<std::size_t>(rect.height) * (1 + 3 * rect.width));
    std::vector<std::uint8_t> previous(static_cast<std::size_t>(rect.width) * 3, 0);
    std::vector<std::uint8_t> row(previous.size());
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const std::uint32_t pixel = image.At(rect.x + x, y);
            row[3 * x] = static_cast<std::uint8_t>(pixel >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(pixel);
        }
        AppendFilteredRow(row, previous, filtered);
        previous.swap(row);
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    packed.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, filtered.data(),
                  static_cast<uLong>(filtered.size()), 6) != Z_OK) {
        return false;
    }
    packed.resize(size);
    return true;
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
    std::string header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filters, no interlace
    const bool written =
        std::fwrite(kSignature, 1, sizeof kSignature, writer.file) == sizeof kSignature &&
        WriteChunk(writer.file, "IHDR", header) && WriteChunk(writer.file, "acTL", ActlData(0));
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
    std::string tail = actl;
    PutU32(tail, ChunkCrc("acTL", actl));
    bool written = WriteChunk(writer.file, "IEND", std::string()) &&
                   std::fseek(writer.file, kFrameCountOffset, SEEK_SET) == 0 &&
                   std::fwrite(tail.data(), 1, tail.size(), writer.file) == tail.size();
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
