/*
 * Makes, copies, scales and saves pictures held as rows of 32-bit pixels. Resize averages with
 * whole-number weights: SourceSpan picks the source cells under a target pixel, Overlap measures
 * them along one axis, and the product of both axes is a cell's weight. The pixel vector is
 * indexed directly, so its size must match width times height.
 */
#include "preview/image.h"

#include <algorithm>

#include "simhost/png.h"

namespace preview {

Image MakeImage(int width, int height, std::uint32_t color) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, color);
    return image;
}

void Blit(const Image& source, Image& target, int x, int y) {
    const int left = std::max(0, x);
    const int right = std::min(target.width, x + source.width);
    const int top = std::max(0, y);
    const int bottom = std::min(target.height, y + source.height);
    // Rows need no such check, since an empty range just skips the loop, but here std::copy would
    // get an end before its start.
    if (left >= right) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        // Skips the source's clipped part: with x = -10, left is 0 and copying starts at source
        // column 10.
        const std::uint32_t* from =
            &source.pixels[static_cast<std::size_t>(row - y) * source.width + (left - x)];
        std::copy(from, from + (right - left),
                  &target.pixels[static_cast<std::size_t>(row) * target.width + left]);
    }
}

namespace {

// Along one axis both lengths are measured in units of 1/(sourceSize *
// targetSize), so that every cell edge falls on a whole number.
struct Span {
    int first = 0;
    int last = 0;  // inclusive
};

// The source cells that target cell t covers.
Span SourceSpan(int t, int sourceSize, int targetSize) {
    const long long begin = static_cast<long long>(t) * sourceSize;
    const long long end = begin + sourceSize;  // scaled by targetSize
    // The -1 keeps out a cell that only begins where this one ends. Shrinking 5 to 2, target 0
    // spans 0 to 5 and takes cells 0 to 2, and target 1 spans 5 to 10 and takes cells 2 to 4, so
    // both share cell 2.
    return Span{static_cast<int>(begin / targetSize), static_cast<int>((end - 1) / targetSize)};
}

// How much of source cell sourceIndex lies in target cell t.
long long Overlap(int sourceIndex, int t, int sourceSize, int targetSize) {
    // In the 5 to 2 case, source cell 2 spans 4 to 6 and gives 1 to each target, while cells 0 and
    // 1 give 2 each to target 0: together 5, the source size.
    const long long begin = std::max(static_cast<long long>(sourceIndex) * targetSize,
                                     static_cast<long long>(t) * sourceSize);
    const long long end = std::min(static_cast<long long>(sourceIndex + 1) * targetSize,
                                   static_cast<long long>(t + 1) * sourceSize);
    return std::max(0LL, end - begin);
}

}  // namespace

Image Resize(const Image& source, int width, int height) {
    Image target = MakeImage(width, height, 0);
    for (int ty = 0; ty < height; ++ty) {
        const Span rows = SourceSpan(ty, source.height, height);
        for (int tx = 0; tx < width; ++tx) {
            const Span columns = SourceSpan(tx, source.width, width);
            long long sum[3] = {0, 0, 0};
            long long total = 0;
            for (int sy = rows.first; sy <= rows.last; ++sy) {
                const long long wy = Overlap(sy, ty, source.height, height);
                for (int sx = columns.first; sx <= columns.last; ++sx) {
                    const long long weight = wy * Overlap(sx, tx, source.width, width);
                    const std::uint32_t pixel = source.At(sx, sy);
                    sum[0] += weight * ((pixel >> 16) & 0xFF);
                    sum[1] += weight * ((pixel >> 8) & 0xFF);
                    sum[2] += weight * (pixel & 0xFF);
                    total += weight;
                }
            }
            // The result is opaque whatever the source's top byte holds, as that byte isn't
            // averaged.
            std::uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                // Adding half of total rounds to the nearest value. The weights of one target
                // pixel add up to source width times source height.
                const auto value = static_cast<std::uint32_t>((sum[c] + total / 2) / total);
                pixel |= value << (16 - 8 * c);
            }
            target.pixels[static_cast<std::size_t>(ty) * width + tx] = pixel;
        }
    }
    return target;
}

bool WriteImagePng(const std::string& path, const Image& image, std::string& whyNot) {
    if (!simhost::WritePng(path, image.width, image.height, image.pixels)) {
        whyNot = "can't write " + path;
        return false;
    }
    return true;
}

}  // namespace preview
