#pragma once
// An animated PNG taken apart for the tests: every chunk's CRC and the
// sequence numbers checked, and each frame's pixels decoded by libpng (which
// reads the default image itself, and every fdAT frame once it is put back
// into a PNG of its own), then laid over the frames before as APNG says.
#include <cstdint>
#include <string>
#include <vector>

#include "preview/image.h"

namespace preview::testing {

struct ApngFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int delayNum = 0;
    int delayDen = 0;
    Image picture;  // the whole picture once this frame is shown
};

struct Apng {
    int width = 0;
    int height = 0;
    bool hasActl = false;
    std::uint32_t declaredFrames = 0;
    std::uint32_t plays = 0;
    std::vector<ApngFrame> frames;
};

// False with a reason for any fault in the file.
bool DecodeApng(const std::string& bytes, Apng& apng, std::string& whyNot);

// A still PNG decoded by libpng, as 0xFFRRGGBB.
bool DecodePng(const std::string& bytes, Image& image, std::string& whyNot);

}  // namespace preview::testing
