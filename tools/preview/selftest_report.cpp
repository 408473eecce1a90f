/*
 * Carries what a self-test run saw through a text file, and turns two such runs and their frame
 * comparison into a report. RunSeenText writes a run and ReadRunSeen reads it back, so the two
 * must agree on keys, field order and counts. CompareFrames measures one pair of frames and
 * AddFrame gathers the results in a PixelComparison. SelfTestReport and SelfTestSummary take the
 * finished facts, with both runs filled in, and share the helpers that describe fonts and timings.
 * The exit code depends on the pixels alone, not on the timings or on how the fonts drew.
 */
#include "preview/selftest_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace preview {
namespace {

using lumora::GlyphReplayCheck;

// The run file: one "key<TAB>value..." line each.
constexpr char kForced[] = "forced";
constexpr char kD3dxPath[] = "d3dx-path";
constexpr char kD3dxVersion[] = "d3dx-version";
constexpr char kAdapter[] = "adapter";
constexpr char kFont[] = "font";
constexpr char kCall[] = "call";

// Returns at least one field, even for an empty line, so ReadRunLine may use w[0] unchecked. Empty
// fields are kept: "d3dx-version" and a tab give two fields, the second empty, which is how an
// unknown version survives the trip.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // At the last field tab is npos; the length is then larger than what is left and substr
        // stops at the end.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool ReadInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up: "12x", " 12" and an empty field are all refused.
    return error == std::errc{} && end == text.data() + text.size();
}

bool ReadDouble(const std::string& text, double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// to_chars writes the shortest text that reads back as the same double, whatever the locale, so
// timings lose nothing in the run file. The longest such text is 24 characters, which fits.
std::string DoubleText(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string FontLine(const FontUse& f) {
    std::string line = kFont;
    // The order here is the one ReadFont reads by index: the key and ten fields make its 11. The
    // "0" or "1" is wrapped in std::string because a braced list in a range-for needs all its
    // elements to be of one type.
    for (const std::string& field :
         {f.face, std::to_string(f.height), std::string(f.bold ? "1" : "0"),
          std::to_string(f.probes), std::to_string(f.replayed), std::to_string(f.fellBack),
          std::to_string(f.perCopy), std::to_string(f.copies), std::to_string(f.plain),
          f.checkAgain}) {
        line += '\t' + field;
    }
    return line;
}

// A false return can leave f half filled; ReadRunLine then drops it and adds no font to the run.
bool ReadFont(const std::vector<std::string>& w, FontUse& f) {
    if (w.size() != 11) {
        return false;
    }
    f.face = w[1];
    f.bold = w[3] == "1";
    f.checkAgain = w[10];
    return ReadInt(w[2], f.height) && ReadInt(w[4], f.probes) && ReadInt(w[5], f.replayed) &&
           ReadInt(w[6], f.fellBack) && ReadInt(w[7], f.perCopy) && ReadInt(w[8], f.copies) &&
           ReadInt(w[9], f.plain);
}

// Frames count from 1 and may come in any order: a first line for frame 3 makes three entries, the
// first two 0.0 until their own lines arrive. A second line for the same frame replaces the first.
// The upper limit keeps a damaged number from asking for a huge resize.
bool ReadCall(const std::vector<std::string>& w, RunSeen& run) {
    int frame = 0;
    double ms = 0.0;
    if (w.size() != 3 || !ReadInt(w[1], frame) || !ReadDouble(w[2], ms) || frame < 1 ||
        frame > 1000000) {
        return false;
    }
    if (run.callMs.size() < static_cast<std::size_t>(frame)) {
        run.callMs.resize(static_cast<std::size_t>(frame), 0.0);
    }
    run.callMs[static_cast<std::size_t>(frame) - 1] = ms;
    return true;
}

// An unknown key is an error, not skipped, so a key added to RunSeenText needs a branch here as
// well.
bool ReadRunLine(const std::vector<std::string>& w, RunSeen& run) {
    const std::string& key = w[0];
    if (key == kFont) {
        FontUse font;
        if (!ReadFont(w, font)) {
            return false;
        }
        run.fonts.push_back(font);
        return true;
    }
    if (key == kCall) {
        return ReadCall(w, run);
    }
    // The remaining keys take exactly one value; font and call lines have checked their own counts
    // above.
    if (w.size() != 2) {
        return false;
    }
    if (key == kForced) {
        run.forced = w[1] == "1";
    } else if (key == kD3dxPath) {
        run.d3dxPath = w[1];
    } else if (key == kD3dxVersion) {
        run.d3dxVersion = w[1];
    } else if (key == kAdapter) {
        run.adapter = w[1];
    } else {
        return false;
    }
    return true;
}

std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "1,234": counts of a long fight read more easily grouped.
std::string Count(long long value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits is left: "1234567" gets one before the 2
        // and one before the 5. The test for '-' keeps "-123" from becoming "-,123".
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string Plural(long long count, const std::string& one, const std::string& many) {
    return Count(count) + " " + (count == 1 ? one : many);
}

// Which numbers a font draws: told by its height where the two sizes differ,
// else by its place, since the plug-in makes (and asks) the damage numbers'
// font first.
std::string FontRole(const SelfTestFacts& facts, const FontUse& font, std::size_t index) {
    // index is the font's place in run.fonts, so with equal sizes the order of the font lines in
    // the run file decides the name.
    if (facts.damageFontSize != facts.vehicleFontSize) {
        if (font.height == facts.damageFontSize) return "damage numbers";
        if (font.height == facts.vehicleFontSize) return "vehicle numbers";
        return "numbers";
    }
    return index == 0 ? "damage numbers" : index == 1 ? "vehicle numbers" : "numbers";
}

std::string HowItDrew(const FontUse& f) {
    // The three counters are added up as separate kinds of number: replayed, drawn copy by copy,
    // and without a visible outline. copies counts outline copies, not numbers, and stays out of
    // the sum.
    if (f.replayed + f.perCopy + f.plain == 0) {
        return "drew no number";
    }
    std::string how;
    if (f.replayed > 0 && f.perCopy == 0) {
        how = "replayed: " + Plural(f.replayed, "number", "numbers") +
              " laid out once, the outline copies replayed from the layout";
    } else if (f.replayed == 0 && f.perCopy > 0) {
        how = "one DrawTextA per copy: " + Plural(f.perCopy, "number", "numbers") + " and " +
              Plural(f.copies, "outline copy", "outline copies") + ", each a DrawTextA";
    } else if (f.perCopy > 0) {
        how = "mixed: " + Plural(f.replayed, "number", "numbers") + " replayed, " +
              Count(f.perCopy) + " drawn with one DrawTextA per copy";
    }
    // Stands alone when all numbers were plain, as how is then still empty; otherwise it follows a
    // "; ". With 1200 replayed and 3 plain, the text ends in "; 3 numbers without a visible
    // outline, one DrawTextA each".
    if (f.plain > 0) {
        how += (how.empty() ? "" : "; ") + Plural(f.plain, "number", "numbers") +
               " without a visible outline, one DrawTextA each";
    }
    return how;
}

// Why a font's copies were drawn with DrawTextA, as far as the host can tell.
std::string WhyPerCopy(const FontUse& f, bool forced) {
    // The order of the tests matters. Without a probe there is no verdict to explain, and a
    // fallback means the font had passed, so both must be ruled out before the check can be said
    // to have refused the font.
    if (f.perCopy == 0) {
        return "";
    }
    if (f.probes == 0) {
        return "this Lumora.asi never asked the font (a build from before the replay?)";
    }
    if (f.fellBack > 0) {
        return "the font passed the check, but the layouts of " +
               Plural(f.fellBack, "number", "numbers") +
               " did not keep their colour or broke another of the check's rules";
    }
    // Compared as text, so checkAgain has to hold the wording of CheckVerdictText for a pass to be
    // recognised.
    if (f.checkAgain.empty() || f.checkAgain == CheckVerdictText(GlyphReplayCheck::kPassed)) {
        return "the check refused the font; asked again by the self-test, the font passed";
    }
    return "the check refused the font: " + f.checkAgain +
           (forced ? " (the self-test's font wrapper, as this run means)" : "");
}

std::string RunTitle(const RunSeen& run, int index) {
    if (index == 0) {
        return run.forced ? "Run 1: the plug-in with the self-test's font wrapper on too "
                            "(LUMORA_SELFTEST_FORCE_BOTH)"
                          : "Run 1: the plug-in as it is";
    }
    return "Run 2: every outline copy a DrawTextA of its own (the self-test's font wrapper "
           "touches the sprite in DrawTextA, which the plug-in's check refuses)";
}

std::string D3dxLine(const RunSeen& run) {
    if (run.d3dxPath.empty()) {
        return "not loaded";
    }
    return run.d3dxPath + ", file version " +
           (run.d3dxVersion.empty() ? "unknown (the file has none)" : run.d3dxVersion);
}

std::string PixelsText(const PixelComparison& p) {
    std::string text;
    // frames counts compared pairs only; frames that just one run rendered are in unmatched and
    // get a line of their own below.
    if (p.differing.empty()) {
        text = "Pixels: all " + Count(p.frames) + " frames of the two runs are identical.\n";
    } else {
        text = "Pixels: " + Count(p.identical) + " of " + Count(p.frames) +
               " frames are identical; " + Count(static_cast<long long>(p.differing.size())) +
               " differ:\n";
        for (const FrameDifference& d : p.differing) {
            text += "  frame " + std::to_string(d.frame) + ": " +
                    Plural(d.pixels, "pixel", "pixels") + ", by at most " +
                    std::to_string(d.largest) + " of 255 in a colour channel\n";
        }
    }
    if (p.unmatched > 0) {
        text += "  " + Plural(p.unmatched, "frame", "frames") +
                " rendered by one run only (not compared)\n";
    }
    return text;
}

// The median frame call of a run over the timed frames, in ms.
double TimedMedian(const SelfTestFacts& facts, const RunSeen& run) {
    std::vector<double> timed;
    // Frame n is at index n - 1, so firstTimedFrame must be at least 1. With 31 as the first timed
    // frame and 300 frames, indexes 30 to 299 are taken, 270 values; a run with fewer calls ends
    // sooner.
    for (std::size_t i = static_cast<std::size_t>(facts.firstTimedFrame) - 1;
         i < run.callMs.size() && i < static_cast<std::size_t>(facts.frames); ++i) {
        timed.push_back(run.callMs[i]);
    }
    return Median(timed);
}

// The test for an empty list is needed because all_of is true for one. A single font with a
// per-copy number, or with no replayed one, makes the answer false.
bool AllReplayed(const RunSeen& run) {
    return !run.fonts.empty() && std::all_of(run.fonts.begin(), run.fonts.end(), [](auto& f) {
        return f.replayed > 0 && f.perCopy == 0;
    });
}

bool NoneReplayed(const RunSeen& run) {
    return std::none_of(run.fonts.begin(), run.fonts.end(), [](auto& f) { return f.replayed > 0; });
}

// "replayed", "per copy" or "mixed": how a run drew, in a word or two.
std::string RunKind(const RunSeen& run) {
    // NoneReplayed is true as soon as no font replayed a number, so "mixed" means that some font
    // did, but not every font did so without per-copy numbers.
    return AllReplayed(run) ? "replayed" : NoneReplayed(run) ? "a DrawTextA per copy" : "mixed";
}

}  // namespace

std::string RunSeenText(const RunSeen& run) {
    std::string text;
    text += std::string(kForced) + '\t' + (run.forced ? "1" : "0") + '\n';
    text += std::string(kD3dxPath) + '\t' + run.d3dxPath + '\n';
    text += std::string(kD3dxVersion) + '\t' + run.d3dxVersion + '\n';
    text += std::string(kAdapter) + '\t' + run.adapter + '\n';
    for (const FontUse& font : run.fonts) {
        text += FontLine(font) + '\n';
    }
    // Frames are written from 1, as ReadCall expects them.
    for (std::size_t i = 0; i < run.callMs.size(); ++i) {
        text += std::string(kCall) + '\t' + std::to_string(i + 1) + '\t' +
                DoubleText(run.callMs[i]) + '\n';
    }
    return text;
}

// Stops at the first bad line; run then holds what was read before it, so use it only after true.
bool ReadRunSeen(const std::string& text, RunSeen& run, std::string& whyNot) {
    run = RunSeen{};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The '\r' has to go before the test for an empty line, and before the last field is read:
        // ReadInt would refuse a number followed by it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!ReadRunLine(Fields(line), run)) {
            whyNot = "the self-test's host wrote a line it can't read: " + line;
            return false;
        }
    }
    return true;
}

std::string CheckVerdictText(GlyphReplayCheck verdict) {
    // Without a default case a compiler can warn when a new verdict has no text; the return after
    // the switch answers for values outside the enumeration.
    switch (verdict) {
        case GlyphReplayCheck::kPassed:
            return "passed";
        case GlyphReplayCheck::kNoDraws:
            return "no glyph reached the sprite it was given";
        case GlyphReplayCheck::kCountsDiffer:
            return "the text moved elsewhere made another number of glyphs (clipped at an edge?)";
        case GlyphReplayCheck::kNotShifted:
            return "a glyph did not move with its text, or had no position";
        case GlyphReplayCheck::kFieldChanged:
            return "a glyph's texture, source rectangle or centre changed with its place";
        case GlyphReplayCheck::kColorChanged:
            return "a glyph was not drawn in the colour given to DrawTextA";
        case GlyphReplayCheck::kSpriteTouched:
            return "the font called more than Draw on the sprite";
        case GlyphReplayCheck::kTooManyDraws:
            return "the font made more glyph draws than a layout holds";
    }
    return "an unknown verdict";
}

FrameDifference CompareFrames(int number, const Image& a, const Image& b) {
    FrameDifference d;
    d.frame = number;
    // Images of different shape can't be matched pixel by pixel, so the larger one's pixels all
    // count as differing, by the full 255.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        d.pixels = static_cast<std::int64_t>(std::max(a.pixels.size(), b.pixels.size()));
        d.largest = 255;
        return d;
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const std::uint32_t pa = a.pixels[i] & 0xFFFFFFu;  // the top byte is no colour
        const std::uint32_t pb = b.pixels[i] & 0xFFFFFFu;
        if (pa == pb) {
            continue;
        }
        ++d.pixels;
        // Takes the three colour bytes in turn. 0x102030 against 0x10252C counts as one pixel,
        // with differences of 4, 5 and 0, so largest becomes at least 5.
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((pa >> shift) & 0xFFu);
            const int cb = static_cast<int>((pb >> shift) & 0xFFu);
            d.largest = std::max(d.largest, std::abs(ca - cb));
        }
    }
    return d;
}

// Keeps frames equal to identical plus the size of differing. unmatched isn't touched here and
// must be set by the caller.
void AddFrame(PixelComparison& comparison, const FrameDifference& difference) {
    ++comparison.frames;
    if (difference.pixels == 0) {
        ++comparison.identical;
    } else {
        comparison.differing.push_back(difference);
    }
}

// Takes a copy, since nth_element reorders the values and callers keep theirs in frame order.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    // nth_element leaves nothing larger than upper in front of middle, so the largest value there
    // is the other middle one. For 4, 1, 3, 2 upper is 3 and lower 2, giving 2.5. An even,
    // non-empty list has at least one value there.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

std::string SelfTestReport(const SelfTestFacts& facts) {
    // The library and the adapter are reported from the first run alone.
    const RunSeen& first = facts.runs[0];
    std::string text = "Lumora self-test\n\n";
    text += "plug-in:       " + facts.asiPath +
            (facts.asiVersion.empty() ? "" : ", file version " + facts.asiVersion) + "\n";
    text += "d3dx9_43.dll:  " + D3dxLine(first) + "\n";
    text += "adapter:       " + (first.adapter.empty() ? "unknown" : first.adapter) + "\n";
    text += "settings:      " + facts.settings + "\n";
    text += "scene:         a fight at " + std::to_string(facts.width) + "x" +
            std::to_string(facts.height) + ", " + std::to_string(facts.frames) +
            " frames, played twice with the same random numbers; OutlineSize " +
            std::to_string(facts.outlineSize) + "\n";
    // Font lines keep the order of run.fonts, whose index FontRole may need to tell the two fonts
    // apart.
    for (int r = 0; r < 2; ++r) {
        const RunSeen& run = facts.runs[r];
        text += "\n" + RunTitle(run, r) + "\n";
        if (run.fonts.empty()) {
            text += "  no font of the plug-in drew anything\n";
        }
        for (std::size_t i = 0; i < run.fonts.size(); ++i) {
            const FontUse& f = run.fonts[i];
            text += "  " + FontRole(facts, f, i) + " (" + f.face + " " + std::to_string(f.height) +
                    (f.bold ? " bold" : "") + "): " + HowItDrew(f) + "\n";
            const std::string why = WhyPerCopy(f, run.forced);
            if (!why.empty()) {
                text += "    why: " + why + "\n";
            }
        }
    }
    text += "\n" + PixelsText(facts.pixels);

    const double ms1 = TimedMedian(facts, facts.runs[0]);
    const double ms2 = TimedMedian(facts, facts.runs[1]);
    text += "\nCost: the plug-in's frame call, median of frames " +
            std::to_string(facts.firstTimedFrame) + " to " + std::to_string(facts.frames) + "\n";
    text += "  run 1 (" + RunKind(facts.runs[0]) + "): " + Printed("%.3f ms", ms1) + "\n";
    text += "  run 2 (" + RunKind(facts.runs[1]) + "): " + Printed("%.3f ms", ms2) + "\n";
    // Below 1 means that run 1 was cheaper: 0.120 ms against 0.400 ms prints 0.300. A median of 0,
    // as from a run without timed calls, prints "-" instead of dividing by it.
    text += "  run 1 / run 2: " + (ms2 > 0.0 ? Printed("%.3f", ms1 / ms2) : "-") + "\n";

    text += "\nResult: ";
    // Asks SelfTestExitCode, so the sentence and the program's exit code can't disagree.
    text += SelfTestExitCode(facts.pixels) == 0
                ? "the two runs drew the same pixels (exit 0)\n"
                : "the two runs drew different pixels: please report this (exit 1)\n";
    return text;
}

std::string SelfTestSummary(const SelfTestFacts& facts, const std::string& reportPath) {
    const PixelComparison& p = facts.pixels;
    const double ms1 = TimedMedian(facts, facts.runs[0]);
    const double ms2 = TimedMedian(facts, facts.runs[1]);
    std::string line = "self-test: ";
    line += p.differing.empty()
                ? "identical pixels in all " + Count(p.frames) + " frames"
                : "PIXELS DIFFER in " + Count(static_cast<long long>(p.differing.size())) + " of " +
                      Count(p.frames) + " frames";
    line += "; numbers " + RunKind(facts.runs[0]) + " in run 1";
    line += "; frame call " + Printed("%.3f", ms1) + " ms against " + Printed("%.3f", ms2) +
            " ms with a DrawTextA per copy";
    // Leaves the ratio out where the report prints "-".
    if (ms2 > 0.0) {
        line += " (" + Printed("%.2f", ms1 / ms2) + ")";
    }
    return line + "; report in " + reportPath;
}

// A frame that only one run rendered fails the test too: 300 identical pairs and one unmatched
// frame give 1.
int SelfTestExitCode(const PixelComparison& pixels) {
    return pixels.differing.empty() && pixels.unmatched == 0 ? 0 : 1;
}

}  // namespace preview
