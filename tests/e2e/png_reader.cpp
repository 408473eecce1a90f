#include "e2e/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lumora::e2e {
namespace {

std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes the per-row filters in place; raw holds rows of 1 + stride bytes.
bool Unfilter(std::vector<std::uint8_t>& raw, int height, int stride, int bytesPerPixel) {
    std::vector<std::uint8_t> previous(stride, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        const int filter = row[0];
        std::uint8_t* bytes = row + 1;
        for (int i = 0; i < stride; ++i) {
            const int left = i >= bytesPerPixel ? bytes[i - bytesPerPixel] : 0;
            const int up = previous[i];
            const int upLeft = i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = left;
                    break;
                case 2:
                    predictor = up;
                    break;
                case 3:
                    predictor = (left + up) / 2;
                    break;
                case 4:
                    predictor = Paeth(left, up, upLeft);
                    break;
                default:
                    return false;
            }
            bytes[i] = static_cast<std::uint8_t>(bytes[i] + predictor);
        }
        previous.assign(bytes, bytes + stride);
    }
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, Image& image, std::string& whyNot) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) {
        whyNot = path + " is not a PNG file";
        return false;
    }
    int colorType = -1;
    std::vector<std::uint8_t> packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = BigEndian(&file[at]);
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const std::uint8_t* data = &file[at + 8];
        if (at + 12 + length > file.size()) {
            break;
        }
        if (type == "IHDR") {
            image.width = static_cast<int>(BigEndian(data));
            image.height = static_cast<int>(BigEndian(data + 4));
            colorType = data[9];
            if (data[8] != 8 || (colorType != 2 && colorType != 6) || data[12] != 0) {
                whyNot = path + ": only 8-bit non-interlaced RGB(A) is read";
                return false;
            }
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const int bytesPerPixel = colorType == 6 ? 4 : 3;
    const int stride = image.width * bytesPerPixel;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(image.height) * (stride + 1));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (colorType < 0 ||
        uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size() || !Unfilter(raw, image.height, stride, bytesPerPixel)) {
        whyNot = path + ": damaged image data";
        return false;
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (stride + 1) + 1;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + x * bytesPerPixel;
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = Rgb{p[0], p[1], p[2]};
        }
    }
    return true;
}

}  // namespace lumora::e2e
