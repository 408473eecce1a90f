#pragma once
// Frames saved as PNG: 8-bit RGB, compressed with zlib.
#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

// pixels: width * height values 0x??RRGGBB, top row first.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

}  // namespace simhost
