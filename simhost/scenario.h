#pragma once
// Scenario scripts: what the simulated host does, line by line. The language
// itself, every command with its words and what it does, is
// scenario_language.cpp's table; a script is read whole, and every line
// checked, before anything plays.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Direct3D's device, declared here alone: this header is read natively too.
struct IDirect3DDevice9;

namespace simhost {

// A rendered frame as it was presented: 0x??RRGGBB, top row first.
struct FrameView {
    int number = 0;             // counts every frame rendered, measured ones too
    std::uint32_t clockMs = 0;  // the game clock the frame was drawn at
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t>* pixels = nullptr;
    double callSeconds = 0.0;  // in the hooked call at 0x53E293: the plug-ins' frame callbacks
};

// What a run writes into its output folder, besides the frames it saves.
inline constexpr char kHostLogFile[] = "host-log.txt";
inline constexpr char kDeviceCallsFile[] = "device-calls.txt";

struct RunOptions {
    // Relative paths are taken from the current folder when the run starts.
    std::string gameDir;  // where `load` looks, and the current folder during the run
    std::string scenarioPath;
    std::string outDir;  // kHostLogFile, kDeviceCallsFile, saved frames
    // The frame size, when the caller decides it (the preview's --size); a
    // script's own "size" line may still change it before the first frame.
    int width = 0;
    int height = 0;

    // For programs built on the host (the preview): called once the device
    // exists, before any plug-in is loaded; after every frame that `frame`
    // renders; and after every `load`. A load hook that returns false stops
    // the run at that line with its reason.
    std::function<void(IDirect3DDevice9*)> afterDevice;
    std::function<void(const FrameView&)> afterFrame;
    std::function<bool(const std::string& file, bool loaded, unsigned long error,
                       std::string& whyNot)>
        afterLoad;
};

// Runs the whole scenario; false (with a reason) when it could not, which
// a test treats as a failure of the host, not of the plug-in.
bool RunScenario(const RunOptions& options, std::string& whyNot);

}  // namespace simhost
