#pragma once
// Scenario scripts: what the simulated host does, line by line.
//
//   # comment
//   size 800 600                  render target size (before the first frame)
//   build-word 0x16197BE9         the word at 0x401000 that tells the game's build
//   site-bytes frame|patch B0 B1 B2 B3 B4   overwrites a call site (hex bytes)
//   site-code frame|patch plain|cdecl|stdcall   lays out the game's code around a call
//                                 site (before load): the call alone, or four stack
//                                 arguments pushed before it that the caller pops
//                                 (cdecl) or the routine pops (stdcall)
//   nest N                        each frame executes the call at 0x53E293 N times,
//                                 each from inside the routine of the one before
//   locale NAME                   sets the C library's locale (msvcrt's, the
//                                 plug-in's too), e.g. German_Germany.1252
//   load Lumora.asi               LoadLibrary of a file in the game folder
//   unload Lumora.asi             FreeLibrary of a file `load` loaded: the plug-in's
//                                 own unload in the middle of a game. Hooks it left
//                                 on the call sites point into freed code, so lay
//                                 the sites out again (site-code) before a frame
//   fault                         crashes the host on purpose (a write to a page
//                                 that allows no access), for the tests that show
//                                 a crash inside a scenario is reported
//   tick-count MS                 the next `load`'s module finds GetTickCount
//                                 answering MS from its start-up on (the seed of
//                                 its random numbers); the load then logs
//                                 "tick-count fixed=MS reads=N", N the times it asked
//   device on|off                 the device cell holds the device, or null
//   player on|off                 FindPlayerPed finds the player, or nothing
//   camera X Y Z [YAW [FOV]]      metres, degrees
//   projection camera|reject|fixed X Y   what the game's world-to-screen
//                                 routine does: project through the camera
//                                 (default), reject every point, or accept
//                                 every point at (X, Y)
//   ped ID [at X Y Z] [health H] [armour A]   (ID "player" is the player)
//                                 numbers may be nan, inf, -inf or 1e30
//   target ID|none                what the player aims at
//   vehicle ID [at X Y Z] [health H]
//   remove-vehicle ID             empties its pool slot
//   player-vehicle ID|none
//   pool on|off|slots N           the pool cell, or the slot count it reports
//   pool-array records|flags null|on   the pool's record or flag array pointer
//   clock MS                      sets the game clock
//   clock-step MS                 advance of the clock per frame (default 16)
//   world on|off                  draw pedestrians and vehicles, or sky and ground only
//   scenery on|off                a street with buildings under a graded sky (default off)
//   frame [N]                     renders N frames, each executing the call at 0x53E293
//   walk ID X Y Z N               renders N frames while the ped moves in a straight
//                                 line to X Y Z, arriving in the last one
//   save NAME                     saves the last frame as NAME (.png added if missing)
//   record on|off                 whether later frames write their device calls
//                                 (failed calls are logged either way)
//   hash-frames on|off            whether later frames log "pixels frame=N hash=H",
//                                 H a hash of every pixel of the frame as presented
//   memory                        logs the process's private bytes, as
//                                 GetProcessMemoryInfo gives them (0 under Wine)
//                                 and summed over its committed private regions
//   patch-event                   executes the call at 0x748CFB
//   sites                         logs both call sites and the patched byte
//   cooperative-level ok|lost|not-reset   what TestCooperativeLevel reports
//   reset                         resets the device, as after a mode change
//   log TEXT                      copies TEXT into the host log
//   measure N                     renders N frames unrecorded and logs the time spent
//                                 in the hooked call against the whole frame, and
//                                 in D3DX sprite batches: from Begin to End, and End
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simhost {

// A rendered frame as it was presented: 0x??RRGGBB, top row first.
struct FrameView {
    int number = 0;             // counts every frame rendered, measured ones too
    std::uint32_t clockMs = 0;  // the game clock the frame was drawn at
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t>* pixels = nullptr;
};

struct RunOptions {
    std::string gameDir;  // where `load` looks, and the current directory
    std::string scenarioPath;
    std::string outDir;  // host-log.txt, device-calls.txt, saved frames

    // For programs built on the host (the preview): called after every frame
    // that `frame` renders, and after every `load`. A load hook that returns
    // false stops the run at that line with its reason.
    std::function<void(const FrameView&)> afterFrame;
    std::function<bool(const std::string& file, bool loaded, unsigned long error,
                       std::string& whyNot)>
        afterLoad;
};

// Runs the whole scenario; false (with a reason) when it could not, which
// a test treats as a failure of the host, not of the plug-in.
bool RunScenario(const RunOptions& options, std::string& whyNot);

// Whether name is a command of the scenario language.
bool IsScenarioCommand(const std::string& name);

}  // namespace simhost
