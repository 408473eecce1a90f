#pragma once
// Pictures in memory, as the preview composes them: 0x??RRGGBB, top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace preview {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Image MakeImage(int width, int height, std::uint32_t color);

// Copies source into target with its top-left corner at (x, y), clipped to target.
void Blit(const Image& source, Image& target, int x, int y);

// Writes image as a PNG file; false with a reason when it can't.
bool WriteImagePng(const std::string& path, const Image& image, std::string& whyNot);

// Shrinks (or stretches) source to width x height, each target pixel the
// average of the source area it covers, so thin lines and small text stay
// visible instead of being skipped.
Image Resize(const Image& source, int width, int height);

}  // namespace preview
