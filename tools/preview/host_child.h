#pragma once
// The preview's host process: the program started again as the simulated
// game, with the plug-in in a private game folder, streaming every frame it
// renders to the preview.
//
//   lumora-preview.exe --host-run GAME_DIR SCENE_FILE OUT_DIR
//
// It writes OUT_DIR/frames.bin (see frame_stream.h) and the host's own log,
// and on failure one line to OUT_DIR/failure.txt.
namespace preview {

inline constexpr const char* kHostRunFlag = "--host-run";

enum HostExit {
    kHostOk = 0,
    kHostPluginFailed = 3,  // the plug-in did not load
    kHostSceneFailed = 4,   // a line of the scene could not be played
    kHostBroken = 5,        // no frames file, no device, ...
};

int RunHostProcess(int argc, char** argv);

}  // namespace preview
