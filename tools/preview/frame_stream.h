#pragma once
// The frames of one render, passed from the host process to the preview in a
// file: a header, then one record per frame as it was presented.
//
//   "LUMFRM01"
//   record: number, clock (ms), width, height, packed size (u32, little end),
//           then width * height pixels (u32 0x??RRGGBB, little end) deflated
//
// The preview reads the file while the host still writes it (for progress),
// so a record cut short at the end is not an error, only not there yet.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "preview/image.h"

namespace preview {

struct StreamEntry {
    int number = 0;
    std::uint32_t clockMs = 0;
    int width = 0;
    int height = 0;
    long dataOffset = 0;
    std::uint32_t packedSize = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// The frames file at path, made and started; null, with nothing left open,
// when it can't be written.
OwnedFile CreateFrameStream(const std::string& path);

bool StartFrameStream(std::FILE* file);
bool AppendFrame(std::FILE* file, int number, std::uint32_t clockMs, int width, int height,
                 const std::uint32_t* pixels);

struct FrameIndex {
    std::vector<StreamEntry> entries;
    long nextOffset = 0;  // where the next record will start
    bool valid = true;    // false once the file turns out not to be a stream
};

// Adds the records that are complete in file since the index was last brought
// up to date.
void UpdateFrameIndex(std::FILE* file, FrameIndex& index);

bool ReadStreamFrame(std::FILE* file, const StreamEntry& entry, Image& image);

}  // namespace preview
