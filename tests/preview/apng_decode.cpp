/*
 * Decodes PNG and APNG files held in memory, so that tests can compare pixels and frame timing.
 * DecodePng leaves a plain picture to libpng. DecodeApng splits the file into CRC-checked chunks,
 * decodes the default image as the starting canvas, then walks the chunks in file order, wrapping
 * each later frame's data in a small PNG of its own and pasting the result onto the canvas. On
 * failure both return false with the reason in whyNot, and their output may be partly filled.
 */
#include "preview/apng_decode.h"

#include <png.h>
#include <zlib.h>

namespace preview::testing {
namespace {

// PNG numbers are big-endian. The step through uint8_t matters where char is signed: byte 0xFF
// would otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
}

int U16(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint8_t>(bytes[at]) << 8) | static_cast<std::uint8_t>(bytes[at + 1]);
}

// The inverse of U32: 0x01020304 is appended as 01 02 03 04, the cast to char keeping the low byte
// of each shift.
void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data together.
void PutChunk(std::string& out, const std::string& type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

struct Chunk {
    std::string type;
    std::string data;
};

bool SplitChunks(const std::string& bytes, std::vector<Chunk>& chunks, std::string& whyNot) {
    // Input shorter than eight bytes compares unequal too, so an empty string is refused here.
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) {
        whyNot = "no PNG signature";
        return false;
    }
    for (std::size_t at = 8; at < bytes.size();) {
        // 12 is the smallest chunk: 4 bytes each for length, type and CRC, with no data.
        if (at + 12 > bytes.size()) {
            whyNot = "a chunk cut short";
            return false;
        }
        const std::uint32_t length = U32(bytes, at);
        if (at + 12 + length > bytes.size()) {
            whyNot = "a chunk longer than the file";
            return false;
        }
        Chunk chunk{bytes.substr(at + 4, 4), bytes.substr(at + 8, length)};
        const std::string body = chunk.type + chunk.data;
        if (crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()) !=
            U32(bytes, at + 8 + length)) {
            whyNot = "bad CRC in " + chunk.type;
            return false;
        }
        chunks.push_back(chunk);
        // An IHDR at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return true;
}

}  // namespace

bool DecodePng(const std::string& bytes, Image& image, std::string& whyNot) {
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    // Reads only the header, which fills in the size. The output format must be chosen after this
    // call and before the finishing one.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        whyNot = std::string("libpng: ") + png.message;
        return false;
    }
    png.format = PNG_FORMAT_BGRA;  // bytes B G R A: 0xAARRGGBB words on this machine
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.assign(static_cast<std::size_t>(png.width) * png.height, 0);
    // A row stride of 0 means tightly packed rows, matching the buffer sized above.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        whyNot = std::string("libpng: ") + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool DecodeApng(const std::string& bytes, Apng& apng, std::string& whyNot) {
    std::vector<Chunk> chunks;
    if (!SplitChunks(bytes, chunks, whyNot)) {
        return false;
    }
    if (chunks.empty() || chunks[0].type != "IHDR" || chunks.back().type != "IEND") {
        whyNot = "IHDR must come first and IEND last";
        return false;
    }
    // Kept whole, because later frames share its bit depth, colour type and other settings.
    const std::string header = chunks[0].data;
    apng.width = static_cast<int>(U32(header, 0));
    apng.height = static_cast<int>(U32(header, 4));

    // The default image, through libpng as any viewer would read the file.
    Image shown;
    if (!DecodePng(bytes, shown, whyNot)) {
        return false;
    }
    std::uint32_t sequence = 0;
    bool idatSeen = false;
    // An index instead of a pointer, since adding a frame may move those already stored.
    int currentIndex = -1;
    std::string frameData;
    // Completes the frame being collected. It runs when the next fcTL arrives and once after the
    // loop; before the first fcTL there is nothing to complete.
    auto finishFrame = [&]() -> bool {
        if (currentIndex < 0) return true;
        ApngFrame* current = &apng.frames[static_cast<std::size_t>(currentIndex)];
        if (frameData.empty()) {
            whyNot = "a frame without data";
            return false;
        }
        Image part;
        // Frame 0 shows the default image already on the canvas, so its data is only checked for
        // presence.
        if (currentIndex > 0) {
            std::string sub = "\x89PNG\r\n\x1a\n";
            std::string subHeader = header;
            std::string size;
            PutU32(size, static_cast<std::uint32_t>(current->width));
            PutU32(size, static_cast<std::uint32_t>(current->height));
            // The first 8 bytes of IHDR are width and height; only these are swapped for the
            // frame's own.
            subHeader.replace(0, 8, size);
            PutChunk(sub, "IHDR", subHeader);
            PutChunk(sub, "IDAT", frameData);
            PutChunk(sub, "IEND", "");
            if (!DecodePng(sub, part, whyNot)) return false;
            for (int y = 0; y < part.height; ++y) {
                for (int x = 0; x < part.width; ++x) {
                    // Pasted pixels replace the old ones, alpha included, and the rest of the
                    // canvas carries over. On a canvas 100 wide, pixel (3, 1) of a frame at (5, 2)
                    // goes to (2 + 1) * 100 + 5 + 3 = 308.
                    shown.pixels[static_cast<std::size_t>(current->y + y) * shown.width +
                                 current->x + x] = part.At(x, y);
                }
            }
        }
        current->picture = shown;
        frameData.clear();
        return true;
    };
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "acTL") {
            apng.hasActl = true;
            apng.declaredFrames = U32(chunk.data, 0);
            apng.plays = U32(chunk.data, 4);
        } else if (chunk.type == "fcTL" || chunk.type == "fdAT") {
            // fcTL and fdAT share one counter, which must run 0, 1, 2 without gaps.
            if (U32(chunk.data, 0) != sequence++) {
                whyNot = "sequence numbers out of order at " + chunk.type;
                return false;
            }
            if (chunk.type == "fdAT") {
                // The first 4 bytes are the sequence number; the rest joins the frame's compressed
                // stream, which may span several chunks.
                frameData += chunk.data.substr(4);
                continue;
            }
            // The previous frame must be completed before currentIndex moves on.
            if (!finishFrame()) return false;
            ApngFrame frame;
            frame.width = static_cast<int>(U32(chunk.data, 4));
            frame.height = static_cast<int>(U32(chunk.data, 8));
            frame.x = static_cast<int>(U32(chunk.data, 12));
            frame.y = static_cast<int>(U32(chunk.data, 16));
            frame.delayNum = U16(chunk.data, 20);
            frame.delayDen = U16(chunk.data, 22);
            // This check keeps the pasting loop inside the canvas.
            if (frame.x + frame.width > apng.width || frame.y + frame.height > apng.height ||
                frame.width == 0 || frame.height == 0) {
                whyNot = "a frame outside the picture";
                return false;
            }
            apng.frames.push_back(frame);
            currentIndex = static_cast<int>(apng.frames.size()) - 1;
        } else if (chunk.type == "IDAT") {
            // With exactly one fcTL seen, IDAT is the data of frame 0.
            if (apng.frames.size() == 1) frameData += chunk.data;
            idatSeen = true;
        }
    }
    // No fcTL follows the last frame, so it is completed here.
    if (!finishFrame()) return false;
    if (!idatSeen || apng.frames.empty()) {
        whyNot = "no image data or no frames";
        return false;
    }
    return true;
}

}  // namespace preview::testing
