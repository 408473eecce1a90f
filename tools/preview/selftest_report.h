#pragma once
// lumora-preview --selftest: what the host of each run saw, the comparison
// of the two runs' frames, and the report made of them. The runs themselves
// are win32/selftest.cpp's; everything here is portable and tested natively.
//
// Run 1 plays the scene with the plug-in as it is. Run 2 plays it again, the
// random numbers seeded alike, with the host's font wrapper touching the
// sprite in every DrawTextA, which the plug-in's check of its fonts refuses:
// every outline copy is then a DrawTextA of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "popups/glyph_replay.h"
#include "preview/image.h"

namespace preview {

// How one of the plug-in's fonts drew, as the host saw it from the font's
// DrawTextA calls.
struct FontUse {
    std::string face;
    int height = 0;
    bool bold = false;
    int probes = 0;    // the check's probe laid out, at creation
    int replayed = 0;  // numbers laid out once, their copies replayed
    int fellBack = 0;  // numbers laid out, then drawn with a DrawTextA per copy all the same
    int perCopy = 0;   // numbers drawn with a DrawTextA per copy, fellBack among them
    int copies = 0;    // their outline copies
    int plain = 0;     // numbers without outline copies: nothing to replay
    // The check, asked again by the host about a font made alike: its
    // verdict's text, "" when it wasn't asked (the plug-in never probed).
    std::string checkAgain;
};

// What the host of one run saw.
struct RunSeen {
    bool forced = false;  // the host's font wrapper was on
    std::string d3dxPath;
    std::string d3dxVersion;     // the file version, "" when the file has none
    std::string adapter;         // Direct3D's description of the adapter and its driver
    std::vector<FontUse> fonts;  // in the order they first drew
    std::vector<double> callMs;  // the frame call's time, from frame 1 on
};

// The file a run's host writes for the self-test, and its reading. False,
// with the line, for text that isn't one.
std::string RunSeenText(const RunSeen& run);
bool ReadRunSeen(const std::string& text, RunSeen& run, std::string& whyNot);

// What the check found, in words: "the font called more than Draw on the
// sprite".
std::string CheckVerdictText(lumora::GlyphReplayCheck verdict);

struct FrameDifference {
    int frame = 0;
    std::int64_t pixels = 0;  // pixels that differ
    int largest = 0;          // the largest difference of a colour channel, 0..255
};

// The frames of the two runs, side by side.
struct PixelComparison {
    int frames = 0;     // compared
    int identical = 0;  // of those
    std::vector<FrameDifference> differing;
    int unmatched = 0;  // frames only one run rendered
};

// How frame number of one run differs from the other's.
FrameDifference CompareFrames(int number, const Image& a, const Image& b);
void AddFrame(PixelComparison& comparison, const FrameDifference& difference);

double Median(std::vector<double> values);

// Everything the report tells.
struct SelfTestFacts {
    std::string asiPath;
    std::string asiVersion;  // "" when the file has none
    std::string settings;    // where the settings came from, in words
    int damageFontSize = 0;  // the DamagePopup and VehiclePopup FontSize, to tell the fonts apart
    int vehicleFontSize = 0;
    int outlineSize = 0;
    int width = 0;
    int height = 0;
    int frames = 0;
    int firstTimedFrame = 0;
    RunSeen runs[2];
    PixelComparison pixels;
};

// selftest.txt: plain text a player can paste into a bug report.
std::string SelfTestReport(const SelfTestFacts& facts);
// The one line printed at the end.
std::string SelfTestSummary(const SelfTestFacts& facts, const std::string& reportPath);
// 0 when every frame's pixels are the same in both runs, else 1.
int SelfTestExitCode(const PixelComparison& pixels);

}  // namespace preview
