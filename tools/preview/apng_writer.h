#pragma once
// Animated PNG (APNG), written chunk by chunk over the simulated host's PNG
// writer (simhost/png.h): Debian's libpng writes no APNG. Frames go in one at a time; each is
// stored as the rectangle in which it differs from the frame before (a single pixel when it
// doesn't).
//
//   ApngWriter writer;
//   StartApng(writer, "preview.png", 1280, 720, whyNot);
//   AddApngFrame(writer, image, 1, 30, whyNot);   // shown for 1/30 s
//   FinishApng(writer, whyNot);
//
// The first frame is the file's default image (IDAT), so a viewer without
// APNG support shows it as a still picture.
#include <cstdio>
#include <string>

#include "preview/image.h"
#include "simhost/png.h"

namespace preview {

using ApngRect = simhost::PngRect;

struct ApngWriter {
    std::FILE* file = nullptr;
    int width = 0;
    int height = 0;
    std::uint32_t sequence = 0;  // of fcTL and fdAT chunks
    int framesWritten = 0;
    Image shown;              // the picture once the pending frame is shown
    bool pending = false;     // the last frame, written once the next one comes
    std::string pendingData;  // its packed rows
    ApngRect pendingRect;
    int pendingTicks = 0;  // its display time, in 1/ticksPerSecond s
    int ticksPerSecond = 0;
};

bool StartApng(ApngWriter& writer, const std::string& path, int width, int height,
               std::string& whyNot);
// Adds a frame of the writer's size, shown for delayNum/delayDen seconds.
// All frames of one file share one delayDen.
bool AddApngFrame(ApngWriter& writer, const Image& frame, int delayNum, int delayDen,
                  std::string& whyNot);
// Writes the last frame, the frame count and the end; closes the file.
bool FinishApng(ApngWriter& writer, std::string& whyNot);
// Closes the file of a writer that failed or was abandoned.
void AbandonApng(ApngWriter& writer);

// The smallest rectangle holding every pixel in which a and b differ (same
// size); an empty one (width 0) when they are equal.
ApngRect ChangedRect(const Image& a, const Image& b);

// PNG image data for a rectangle of image: rows of RGB, each behind the
// filter byte that packs it best, deflated.
bool PackPngRows(const Image& image, const ApngRect& rect, std::string& packed);

}  // namespace preview
