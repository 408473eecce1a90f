/*
 * Stores rendered frames in a file one record at a time, and reads them back while more may still
 * be coming. The writing side puts the magic down first and then appends records that each carry
 * their own packed length. The reading side walks the record headers into a FrameIndex without
 * unpacking pixels, and inflates a single frame later from its StreamEntry. The index keeps
 * nextOffset between calls, so each update resumes where the last one stopped.
 */
#include "preview/frame_stream.h"

#include <zlib.h>

#include <cstring>

#include "preview/options.h"

namespace preview {
namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'F', 'R', 'M', '0', '1'};
// Five u32 words make a 20-byte header, so a record's packed pixels start 20 bytes in.
constexpr int kRecordHeaderWords = 5;

void PutU32(std::uint8_t* out, std::uint32_t value) {
    // Shifting fixes the byte order whatever the machine's own: 1280 (0x500) goes out as 00 05 00
    // 00.
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetU32(const std::uint8_t* in) {
    return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
           (std::uint32_t{in[3]} << 24);
}

}  // namespace

OwnedFile CreateFrameStream(const std::string& path) {
    OwnedFile file(std::fopen(path.c_str(), "wb"));
    // When the start fails, returning destroys the OwnedFile and so closes the handle; unique_ptr
    // doesn't call the closer for a null from fopen.
    if (file == nullptr || !StartFrameStream(file.get())) {
        return nullptr;
    }
    return file;
}

bool StartFrameStream(std::FILE* file) {
    // The flush lets a reader find the magic before the first frame is rendered.
    return std::fwrite(kMagic, 1, sizeof kMagic, file) == sizeof kMagic && std::fflush(file) == 0;
}

bool AppendFrame(std::FILE* file, int number, std::uint32_t clockMs, int width, int height,
                 const std::uint32_t* pixels) {
    const uLong rawSize = static_cast<uLong>(static_cast<std::size_t>(width) * height * 4);
    uLongf packedSize = compressBound(rawSize);
    // compressBound gives the worst case, so compress2 has room for any pixels. It then sets
    // packedSize to the real length, and the resize below cuts off the spare bytes.
    std::vector<std::uint8_t> record(kRecordHeaderWords * 4 + packedSize);
    // The pixels' bytes in memory are the stream's (both builds are x86,
    // little end first). Level 1: the host's frame time is what the player
    // waits for.
    if (compress2(record.data() + kRecordHeaderWords * 4, &packedSize,
                  reinterpret_cast<const Bytef*>(pixels), rawSize, 1) != Z_OK) {
        return false;
    }
    PutU32(&record[0], static_cast<std::uint32_t>(number));
    PutU32(&record[4], clockMs);
    PutU32(&record[8], static_cast<std::uint32_t>(width));
    PutU32(&record[12], static_cast<std::uint32_t>(height));
    PutU32(&record[16], static_cast<std::uint32_t>(packedSize));
    record.resize(kRecordHeaderWords * 4 + packedSize);
    // Flushed record by record, so the preview sees progress as it happens.
    return std::fwrite(record.data(), 1, record.size(), file) == record.size() &&
           std::fflush(file) == 0;
}

void UpdateFrameIndex(std::FILE* file, FrameIndex& index) {
    if (!index.valid) {
        return;
    }
    // Offset 0 means the magic hasn't been checked yet. A file too short to hold it leaves the
    // offset at 0, so the next call tries again, while a wrong magic ends the index for good.
    if (index.nextOffset == 0) {
        char magic[sizeof kMagic];
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(magic, 1, sizeof magic, file) != sizeof magic) {
            return;
        }
        if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
            index.valid = false;
            return;
        }
        index.nextOffset = sizeof kMagic;
    }
    // The end is measured once: records appended during the loop wait for the next call.
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    // With 100 packed bytes, the first record has its header at 8, its data at 28, and the next
    // record starts at 128.
    while (index.nextOffset + kRecordHeaderWords * 4 <= end) {
        std::uint8_t header[kRecordHeaderWords * 4];
        std::fseek(file, index.nextOffset, SEEK_SET);
        if (std::fread(header, 1, sizeof header, file) != sizeof header) {
            return;
        }
        StreamEntry entry;
        entry.number = static_cast<int>(GetU32(&header[0]));
        entry.clockMs = GetU32(&header[4]);
        entry.width = static_cast<int>(GetU32(&header[8]));
        entry.height = static_cast<int>(GetU32(&header[12]));
        entry.packedSize = GetU32(&header[16]);
        entry.dataOffset = index.nextOffset + static_cast<long>(sizeof header);
        // No frame is larger than the largest size the preview makes.
        if (entry.width <= 0 || entry.height <= 0 ||
            static_cast<std::uint64_t>(entry.width) * entry.height >
                static_cast<std::uint64_t>(kMaxWidth) * kMaxHeight) {
            index.valid = false;
            return;
        }
        if (entry.dataOffset + static_cast<long>(entry.packedSize) > end) {
            // nextOffset still points at this record's header, so the next call reads it again
            // from the start.
            return;  // still being written
        }
        index.entries.push_back(entry);
        index.nextOffset = entry.dataOffset + static_cast<long>(entry.packedSize);
    }
}

bool ReadStreamFrame(std::FILE* file, const StreamEntry& entry, Image& image) {
    std::vector<std::uint8_t> packed(entry.packedSize);
    if (std::fseek(file, entry.dataOffset, SEEK_SET) != 0 ||
        std::fread(packed.data(), 1, packed.size(), file) != packed.size()) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(entry.width) * entry.height;
    image.width = entry.width;
    image.height = entry.height;
    image.pixels.resize(count);
    // uncompress takes rawSize as the room available and returns the bytes it produced; comparing
    // it afterwards refuses data that inflates to fewer pixels than the header promised.
    uLongf rawSize = static_cast<uLongf>(count * 4);
    return uncompress(reinterpret_cast<Bytef*>(image.pixels.data()), &rawSize, packed.data(),
                      static_cast<uLong>(packed.size())) == Z_OK &&
           rawSize == count * 4;
}

}  // namespace preview
