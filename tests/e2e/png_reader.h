#pragma once
// Reads the PNG frames the simulated host saves, with libpng, for checks on
// what reached the screen.
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::e2e {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row

    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// False (with a reason) when the file can't be read or decoded.
bool ReadPng(const std::string& path, Image& image, std::string& whyNot);

}  // namespace lumora::e2e
