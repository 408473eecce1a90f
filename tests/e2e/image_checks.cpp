/*
 * Compares two frames pixel by pixel and measures what differs. FindChanges boxes the changed
 * pixels; CountNear and Brightest then scan that whole inclusive box, unchanged pixels among them.
 * Nothing is kept between calls.
 */
#include "e2e/image_checks.h"

#include <algorithm>
#include <cstdlib>

namespace lumora::e2e {

ChangedRegion FindChanges(const Image& image, const Image& reference, int threshold, int x0, int y0,
                          int x1, int y1) {
    // A negative end means the image's own edge; other bounds are used as given, so they must lie
    // inside both images.
    x1 = x1 < 0 ? image.width : x1;
    y1 = y1 < 0 ? image.height : y1;
    ChangedRegion region;
    // Starting past the far edge lets the first changed pixel set the minimum. With none in an 800
    // x 600 image, left stays 800 and right 0, so scans visit nothing.
    region.left = image.width;
    region.top = image.height;
    double sumX = 0.0;
    double sumY = 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb a = image.At(x, y);
            const Rgb b = reference.At(x, y);
            if (std::abs(a.r - b.r) > threshold || std::abs(a.g - b.g) > threshold ||
                std::abs(a.b - b.b) > threshold) {
                ++region.count;
                sumX += x;
                sumY += y;
                region.left = std::min(region.left, x);
                region.top = std::min(region.top, y);
                region.right = std::max(region.right, x);
                region.bottom = std::max(region.bottom, y);
            }
        }
    }
    // With no changes the centre stays 0, 0.
    if (region.count > 0) {
        region.centerX = sumX / region.count;
        region.centerY = sumY / region.count;
    }
    return region;
}

int CountNear(const Image& image, const ChangedRegion& region, const Rgb& color, int tolerance) {
    int count = 0;
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x) {
            const Rgb p = image.At(x, y);
            count += std::abs(p.r - color.r) <= tolerance && std::abs(p.g - color.g) <= tolerance &&
                     std::abs(p.b - color.b) <= tolerance;
        }
    }
    return count;
}

int Brightest(const Image& image, const ChangedRegion& region) {
    // Also the result for an empty region.
    int brightest = 0;
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x) {
            const Rgb p = image.At(x, y);
            brightest = std::max({brightest, p.r, p.g, p.b});
        }
    }
    return brightest;
}

}  // namespace lumora::e2e
