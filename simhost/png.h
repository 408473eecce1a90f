#pragma once
// PNG written over zlib, 8-bit RGB: whole pictures, and the parts an animated
// PNG is made of (the preview's writer adds its own chunks around them). The
// one PNG writer of the simulated host and the preview; no library that both
// builds have writes PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

// The eight bytes every PNG file starts with.
inline constexpr char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};

struct PngRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Appends value, most significant byte first, as PNG stores numbers.
void PutPngU32(std::string& out, std::uint32_t value);

// The CRC that ends a chunk: over its type and its data.
std::uint32_t PngChunkCrc(const char (&type)[5], const std::string& data);

// A whole chunk: length, type, data, CRC.
std::string PngChunk(const char (&type)[5], const std::string& data);

// IHDR's data for a picture of width x height, 8-bit RGB.
std::string PngHeaderData(int width, int height);

// The image data of rect of a picture (0x??RRGGBB, rows of stride pixels, top
// row first): each row of RGB behind the filter byte that packs it best,
// deflated.
bool PackPngRows(const std::uint32_t* pixels, int stride, const PngRect& rect, std::string& packed);

// pixels: width * height values 0x??RRGGBB, top row first.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

}  // namespace simhost
