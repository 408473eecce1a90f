/*
 * Decodes a PNG through the preview decoder and unpacks its 32-bit pixels into separate channels,
 * leaving image untouched on failure.
 */
#include "e2e/png_reader.h"

#include "preview/apng_decode.h"
#include "support/temp_dir.h"

namespace lumora::e2e {

bool ReadPng(const std::string& path, Image& image, std::string& whyNot) {
    preview::Image decoded;
    if (!preview::testing::DecodePng(test::TempDir::Read(path), decoded, whyNot)) {
        whyNot = path + ": " + whyNot;
        return false;
    }
    image.width = decoded.width;
    image.height = decoded.height;
    image.pixels.clear();
    image.pixels.reserve(decoded.pixels.size());
    for (const std::uint32_t pixel : decoded.pixels) {
        // Red sits in bits 16 to 23: 0xFFFF8010 becomes 255, 128, 16, and the top byte is dropped.
        image.pixels.push_back(Rgb{static_cast<int>((pixel >> 16) & 0xFF),
                                   static_cast<int>((pixel >> 8) & 0xFF),
                                   static_cast<int>(pixel & 0xFF)});
    }
    return true;
}

}  // namespace lumora::e2e
