#pragma once
// Finding what the overlay drew in a saved frame, by comparing it with a
// frame of the same scene without the overlay.
#include "e2e/png_reader.h"

namespace lumora::e2e {

struct ChangedRegion {
    int count = 0;  // changed pixels
    int left = 0;
    int top = 0;
    int right = 0;  // inclusive
    int bottom = 0;
    double centerX = 0.0;  // mean of the changed pixels
    double centerY = 0.0;
};

// Pixels of image that differ from reference by more than threshold in any
// channel, within [x0, x1) x [y0, y1) (the whole image by default).
ChangedRegion FindChanges(const Image& image, const Image& reference, int threshold, int x0 = 0,
                          int y0 = 0, int x1 = -1, int y1 = -1);

// Pixels of the region within tolerance of colour.
int CountNear(const Image& image, const ChangedRegion& region, const Rgb& color, int tolerance);

// The brightest red, green or blue value inside the region.
int Brightest(const Image& image, const ChangedRegion& region);

}  // namespace lumora::e2e
