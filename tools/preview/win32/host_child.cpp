/*
 * Plays one scene in a process of its own and leaves the outcome in files for whoever started it.
 * RunHostProcess turns the command line into run options, opens the frames file and gives simhost
 * callbacks that append frames and note a plug-in that didn't load. When the run ends, the frames
 * file is closed and Finish writes the result file last. A bad command line goes to stderr alone
 * and leaves no result file.
 */
#include "preview/win32/host_child.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "preview/frame_stream.h"
#include "simhost/scenario.h"
#include "simhost/scenario_language.h"

namespace preview {
namespace {

// Hands its exit code back, so a caller can report and return in one step. If the result file
// can't be opened, the exit code is still returned.
HostExit Finish(const std::string& outDir, HostExit exit, const std::string& reason = "") {
    std::FILE* file = std::fopen((outDir + "\\" + kHostResultFile).c_str(), "wb");
    if (file != nullptr) {
        std::fputs(HostResultText(exit, reason).c_str(), file);
        std::fclose(file);
    }
    return exit;
}

// A code without a sentence here comes out as its number: 5 gives "error 5".
std::string LoadErrorText(unsigned long error) {
    if (error == ERROR_BAD_EXE_FORMAT) {
        return "not a 32-bit Windows DLL";
    }
    if (error == ERROR_MOD_NOT_FOUND) {
        return "it needs a DLL that is missing (d3dx9_43.dll?)";
    }
    if (error == ERROR_DLL_INIT_FAILED) {
        return "its start-up failed";
    }
    return "error " + std::to_string(error);
}

}  // namespace

HostExit RunHostProcess(int argc, char** argv, const HostAdditions& additions) {
    // The program's name, the flag and five arguments make 7.
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: lumora-preview.exe %s GAME_DIR SCENE_FILE OUT_DIR WIDTH HEIGHT\n",
                     kHostRunFlag);
        return kHostBroken;
    }
    // No "program stopped working" boxes: a crash here is reported by the preview.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    simhost::RunOptions options;
    options.gameDir = argv[2];
    options.scenarioPath = argv[3];
    options.outDir = argv[4];
    if (!simhost::ScenarioSize(argv[5], argv[6], options.width, options.height)) {
        std::fprintf(stderr, "lumora-preview.exe %s: no frame size %s x %s\n", kHostRunFlag,
                     argv[5], argv[6]);
        return kHostBroken;
    }

    OwnedFile frames = CreateFrameStream(options.outDir + std::string("\\") + kFramesFile);
    if (frames == nullptr) {
        return Finish(options.outDir, kHostBroken,
                      "can't write the frames file in " + options.outDir);
    }
    bool framesWritten = true;
    options.afterDevice = additions.afterDevice;
    options.afterFrame = [&](const simhost::FrameView& frame) {
        if (additions.afterFrame) {
            additions.afterFrame(frame);
        }
        // After one failed append the && skips the later ones, so no frame is written behind a
        // gap.
        framesWritten =
            framesWritten && AppendFrame(frames.get(), frame.number, frame.clockMs, frame.width,
                                         frame.height, frame.pixels->data());
    };
    std::string pluginFailure;
    options.afterLoad = [&](const std::string& file, bool loaded, unsigned long error,
                            std::string& whyNot) {
        if (!loaded) {
            pluginFailure = file + " failed to load: " + LoadErrorText(error);
            whyNot = pluginFailure;
        }
        return loaded;
    };

    std::string whyNot;
    const bool played = simhost::RunScenario(options, whyNot);
    frames.reset();  // complete on disk before the result says the run is over
    // Tested before played, so a plug-in that didn't load keeps its own exit code even when the
    // run failed too.
    if (!pluginFailure.empty()) {
        return Finish(options.outDir, kHostPluginFailed, pluginFailure);
    }
    if (!played) {
        return Finish(options.outDir, kHostSceneFailed, whyNot);
    }
    if (!framesWritten) {
        return Finish(options.outDir, kHostBroken, "can't write the frames (disk full?)");
    }
    if (additions.beforeResult && !additions.beforeResult(options.outDir, whyNot)) {
        return Finish(options.outDir, kHostBroken, whyNot);
    }
    return Finish(options.outDir, kHostOk);
}

}  // namespace preview
