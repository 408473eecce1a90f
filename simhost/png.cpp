/*
 * Turns 32-bit pixels into 8-bit RGB PNG data, built in memory. PackPngRows strips each pixel to
 * three bytes, has AppendFilteredRow choose a filter for each row and deflates the result with
 * zlib, while PngChunk wraps data in its length and CRC. WritePng joins the signature, IHDR, a
 * single IDAT and IEND and writes them in one go. No state is kept between calls.
 */
#include "png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace simhost {
namespace {

// Picks whichever of a, b and c lies nearest to a + b - c. Ties go to a, then b; decoders repeat
// that order, so it can't change. With 10, 20 and 12, p is 18 and the distances are 8, 2 and 6, so
// 20 is chosen.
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
    // Below zero means no filter has been tried yet, as a real cost can't be negative.
    long bestCost = -1;
    std::vector<std::uint8_t> candidate(n + 1);
    for (int filter = 0; filter <= 4; ++filter) {
        candidate[0] = static_cast<std::uint8_t>(filter);
        long cost = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The first pixel has no left neighbour, and PNG counts the missing bytes as 0.
            const int left = i >= 3 ? row[i - 3] : 0;
            const int above = up[i];
            const int upLeft = i >= 3 ? up[i - 3] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? left
                                  : filter == 2 ? above
                                  : filter == 3 ? (left + above) / 2
                                                : Paeth(left, above, upLeft);
            // The difference wraps modulo 256, which a decoder undoes by adding the same way: 5 -
            // 10 is stored as 251 and costs 5, being -5 as a signed byte.
            const auto value = static_cast<std::uint8_t>(row[i] - predictor);
            candidate[i + 1] = value;
            cost += std::abs(static_cast<int>(static_cast<std::int8_t>(value)));
        }
        // On a tie the lower filter number stays.
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = candidate;
        }
    }
    out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

void PutPngU32(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

std::uint32_t PngChunkCrc(const char (&type)[5], const std::string& data) {
    // The second call continues from this one's result, as if type and data were one run of bytes.
    // The count of 4 leaves out the string's closing NUL.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string PngChunk(const char (&type)[5], const std::string& data) {
    std::string chunk;
    // The length covers the data alone, not the type or the CRC.
    PutPngU32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.append(type, 4);
    chunk += data;
    PutPngU32(chunk, PngChunkCrc(type, data));
    return chunk;
}

std::string PngHeaderData(int width, int height) {
    std::string header;
    PutPngU32(header, static_cast<std::uint32_t>(width));
    PutPngU32(header, static_cast<std::uint32_t>(height));
    // 8 bits, RGB, deflate, adaptive filters, no interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return header;
}

bool PackPngRows(const std::uint32_t* pixels, int stride, const PngRect& rect,
                 std::string& packed) {
    std::vector<std::uint8_t> filtered;
    filtered.reserve(static_cast<std::size_t>(rect.height) * (1 + 3 * rect.width));
    // PNG takes the row above the first as zeros.
    std::vector<std::uint8_t> previous(static_cast<std::size_t>(rect.width) * 3, 0);
    std::vector<std::uint8_t> row(previous.size());
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * stride + rect.x;
        for (int x = 0; x < rect.width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(from[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(from[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(from[x]);
        }
        AppendFilteredRow(row, previous, filtered);
        // A swap saves a copy; the old bytes now in row are all overwritten on the next pass.
        previous.swap(row);
    }
    // Room for the worst case; compress2 then sets size to what it really used.
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    packed.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, filtered.data(),
                  static_cast<uLong>(filtered.size()), 6) != Z_OK) {
        return false;
    }
    packed.resize(size);
    return true;
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
    std::string packed;
    if (!PackPngRows(pixels.data(), width, PngRect{0, 0, width, height}, packed)) {
        return false;
    }
    // The signature has no closing NUL, so its length has to be given.
    const std::string file = std::string(kPngSignature, sizeof kPngSignature) +
                             PngChunk("IHDR", PngHeaderData(width, height)) +
                             PngChunk("IDAT", packed) + PngChunk("IEND", std::string());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that it runs even after a short write, and its result counts because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(out) == 0 && written;
}

}  // namespace simhost
