// Long play, natively: OnFrame over a seeded random world, with every rule of
// soak_checks.h checked after every frame. Prints what it did at the end.
//
//   lumora_soak [--frames N] [--seed S] [--progress N]
//
// Exits 0 when every frame kept every rule, 1 at the first frame that
// didn't (naming the frame, the seed and the rule), 2 on a bad command line.
#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "soak/soak_checks.h"
#include "soak/soak_world.h"
#include "support/allocation_counter.h"
#include "support/fake_d3dx.h"
#include "support/process_state.h"

namespace lumora::soak {
namespace {

// The defaults make up a plain run with no arguments; ParseOptions overwrites only the fields
// whose flags are given.
struct Options {
    long frames = 1000000;
    std::uint32_t seed = 1;
    long progressEvery = 0;  // 0: a tenth of the run
};

// Sums over the whole run. Tally adds each passed frame's facts, while Run itself counts
// framesByProfile, because FrameFacts doesn't say which profile was on.
struct Totals {
    long framesRun = 0;
    long spawned = 0;
    std::size_t peakPopups = 0;
    long warmFrames = 0;
    long warmAllocations = 0;
    long growingFrames = 0;
    long growingAllocations = 0;
    long textsReplayed = 0;
    long glyphDraws = 0;
    // One zeroed counter per profile, so world.profile can index it directly. The parentheses
    // matter: braces would make a single element holding the count.
    std::vector<long> framesByProfile = std::vector<long>(ProfileCount());
};

void Usage(std::FILE* out) {
    std::fprintf(out, "usage: lumora_soak [--frames N] [--seed S] [--progress N]\n");
}

// Accepts zero and up, and writes value only on success, so a refused argument leaves the caller's
// number alone.
bool ParseCount(const char* text, long& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // No digits at all leaves end at text, and trailing characters leave it short of the
    // terminator: "" and "12x" both fail here, as does "-1" by its sign.
    if (end == text || *end != '\0' || parsed < 0) {
        return false;
    }
    value = parsed;
    return true;
}

// Gives 0 to go on, or the exit code.
int ParseOptions(int argc, char** argv, Options& options) {
    static const option kLong[] = {{"frames", required_argument, nullptr, 'f'},
                                   {"seed", required_argument, nullptr, 's'},
                                   {"progress", required_argument, nullptr, 'p'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
    int c = 0;
    while ((c = getopt_long(argc, argv, "", kLong, nullptr)) != -1) {
        long value = 0;
        // optarg is null for --help, which takes no argument, so the option letter has to be
        // tested before ParseCount may read it.
        const bool number = c != 'h' && c != '?' && ParseCount(optarg, value);
        switch (c) {
            case 'f':
            case 's':
            case 'p':
                // The seed must fit the 32 bits it is cast to below: 4294967295 passes, while
                // 4294967296 would wrap to 0 and so is refused.
                if (!number || (c == 's' && value > 0xFFFFFFFFL)) {
                    std::fprintf(stderr, "lumora_soak: --%s wants a whole number, not '%s'\n",
                                 c == 'f'   ? "frames"
                                 : c == 's' ? "seed"
                                            : "progress",
                                 optarg);
                    return 2;
                }
                if (c == 'f') {
                    options.frames = value;
                } else if (c == 's') {
                    options.seed = static_cast<std::uint32_t>(value);
                } else {
                    options.progressEvery = value;
                }
                break;
            case 'h':
                Usage(stdout);
                // Zero would tell main to go on with the soak, so help gives -1, which main turns
                // into exit code 0.
                return -1;
            default:
                Usage(stderr);
                return 2;
        }
    }
    // Words that belong to no option, as in "lumora_soak 500", are refused, so a forgotten
    // --frames doesn't quietly start the default run.
    if (optind < argc) {
        std::fprintf(stderr, "lumora_soak: unexpected argument '%s'\n", argv[optind]);
        Usage(stderr);
        return 2;
    }
    return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs only for frames that passed CheckFrame. Each one lands in either the warm or the growing
// group, whether or not it got past the device and player checks, so the two frame counts add up
// to the run's length.
void Tally(const FrameFacts& facts, Totals& totals) {
    totals.framesRun += facts.ran ? 1 : 0;
    totals.spawned += static_cast<long>(facts.spawned);
    // Read from the live list after OnFrame, so this is the peak at the end of a frame, not within
    // one.
    totals.peakPopups = std::max(totals.peakPopups, PopupList.size());
    totals.textsReplayed += facts.textsReplayed;
    totals.glyphDraws += facts.glyphDraws;
    if (facts.warm) {
        ++totals.warmFrames;
        totals.warmAllocations += facts.allocations;
    } else {
        ++totals.growingFrames;
        totals.growingAllocations += facts.allocations;
    }
}

// Takes options.frames as the number of frames played, which holds because Run gets here only
// after the whole loop.
void PrintSummary(const Options& options, const SoakWorld& world, const Totals& totals,
                  double seconds) {
    // The time covers stepping the world and checking as well as OnFrame: 20 s over 1000000 frames
    // prints 20.0 us. The test for zero is needed since --frames 0 is accepted.
    std::printf("soak: %ld frames, seed %u, %.1f s (%.1f us a frame)\n", options.frames,
                options.seed, seconds, options.frames > 0 ? seconds * 1e6 / options.frames : 0.0);
    std::printf("  frames run          %ld (%ld without a device or a player)\n", totals.framesRun,
                options.frames - totals.framesRun);
    std::printf("  popups spawned      %ld, at most %zu alive at once (room reserved: %zu)\n",
                totals.spawned, totals.peakPopups, kPopupListCapacity);
    std::printf("  texts replayed      %ld (laid out once for all their copies), %ld glyph draws\n",
                totals.textsReplayed, totals.glyphDraws);
    std::printf("  kills               %ld\n", world.kills);
    std::printf("  plug-in restarts    %ld\n", world.restarts);
    std::printf("  device-loss cycles  %ld (device replaced %ld times)\n", world.deviceLossCycles,
                world.deviceSwaps);
    std::printf(
        "  allocations         %ld in %ld warm frames; %ld in %ld frames that made fonts "
        "or grew a list\n",
        totals.warmAllocations, totals.warmFrames, totals.growingAllocations, totals.growingFrames);
    std::printf("  settings profiles   %ld switches\n", world.profileSwitches);
    for (int p = 0; p < ProfileCount(); ++p) {
        std::printf("    %8ld frames  %s\n", totals.framesByProfile[static_cast<std::size_t>(p)],
                    ProfileName(p));
    }
}

int Run(const Options& options) {
    // As the plug-in was loaded, before anything resets it.
    if (PopupList.capacity() < kPopupListCapacity) {
        std::fprintf(stderr, "soak: the popup list has room for %zu popups at load, not %zu\n",
                     PopupList.capacity(), kPopupListCapacity);
        return 1;
    }
    test::FreshProcessState fresh;
    // Room for the call log is made before counting starts, so that the fake's own logging needn't
    // grow it inside a counted frame. Restart reserves it again after its reset.
    test::FakeD3dx().calls.reserve(kReservedD3dxCalls);
    std::srand(options.seed);  // the popups' random motion
    SoakWorld world(options.seed);
    FrameBefore before;
    // The snapshot holds a copy of the popup list, which can outgrow its reserved room under the
    // huge-duration profile.
    before.popups.reserve(4 * kPopupListCapacity);
    CheckState state;
    FrameFacts facts;
    Totals totals;
    // Never zero, as it divides the frame number below: --frames 5 gives 5 / 10 = 0, raised to 1.
    const long progressEvery =
        options.progressEvery > 0 ? options.progressEvery : std::max(1L, options.frames / 10);
    const auto start = std::chrono::steady_clock::now();

    // Counts from 1, so the number of a failing frame is also the --frames value that reaches it.
    for (long frame = 1; frame <= options.frames; ++frame) {
        // The world moves before the snapshot is taken. A restart in this step empties the
        // plug-in's state, and the checks must compare against what OnFrame really starts from.
        StepWorld(world);
        // The remembered pointers belong to objects from before the restart, and a new object
        // could turn up at the same address.
        if (world.frame.restarted) {
            state = CheckState{};
        }
        BeforeFrame(world, before);
        // Only OnFrame runs between start and stop, so what the world, the snapshot and the checks
        // allocate isn't counted against the plug-in.
        test::StartCountingAllocations();
        OnFrame();
        const long allocations = test::StopCountingAllocations();
        const std::string failure = CheckFrame(world, before, allocations, state, facts);
        if (!failure.empty()) {
            std::fprintf(stderr, "soak: frame %ld (seed %u, profile \"%s\"): %s\n", frame,
                         options.seed, ProfileName(world.profile), failure.c_str());
            // A shorter run replays the same frames because the world draws on the seed alone; the
            // frame count only ends the loop and sets the progress interval.
            std::fprintf(stderr, "note: lumora_soak --seed %u --frames %ld plays up to it again\n",
                         options.seed, frame);
            std::fprintf(stderr, "soak: FAILED at frame %ld of %ld\n", frame, options.frames);
            return 1;
        }
        Tally(facts, totals);
        // StepWorld settles the profile before OnFrame, so this is the one the frame was played
        // under.
        ++totals.framesByProfile[static_cast<std::size_t>(world.profile)];
        // The last frame is left out, as the summary follows at once. Progress goes to stderr,
        // which keeps stdout for the summary.
        if (frame % progressEvery == 0 && frame < options.frames) {
            std::fprintf(stderr, "soak: %ld/%ld frames (%ld%%), %.0f s, %zu popups alive\n", frame,
                         options.frames, frame * 100 / options.frames, SecondsSince(start),
                         PopupList.size());
        }
    }
    PrintSummary(options, world, totals, SecondsSince(start));
    std::printf("soak: every frame kept every rule\n");
    return 0;
}

}  // namespace
}  // namespace lumora::soak

int main(int argc, char** argv) {
    lumora::soak::Options options;
    const int parsed = lumora::soak::ParseOptions(argc, argv, options);
    if (parsed != 0) {
        return parsed < 0 ? 0 : parsed;
    }
    return lumora::soak::Run(options);
}
