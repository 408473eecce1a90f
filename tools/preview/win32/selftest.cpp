/*
 * Renders one scene twice through RunRender, changing only the host's argument between the runs,
 * and judges whether the pixels agree. PlayOnce waits for each run and reads back what its host
 * noted, and CompareRuns then walks both frame files in step. RunSelfTest gathers the results in
 * SelfTestFacts, from which the report, the printed summary and the exit code are made. The run
 * folders must outlive the comparison, so they are deleted only after it or on a failure, and
 * firstRunFolder shares the first one's path with the Ctrl+C handler.
 */
#include "preview/win32/selftest.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "preview/frame_stream.h"
#include "preview/player_files.h"
#include "preview/scene_script.h"
#include "preview/selftest_report.h"
#include "preview/selftest_scene.h"
#include "preview/win32/render_job.h"
#include "preview/win32/selftest_host.h"
#include "settings/settings.h"
#include "simhost/host_exit.h"

namespace preview {
namespace {

constexpr int kExitCouldNotRun = 2;
constexpr char kReportFile[] = "selftest.txt";

// For the tests: the font wrapper in the first run too, so that both runs
// draw a DrawTextA per copy whatever D3DX does.
constexpr char kForceBothVariable[] = "LUMORA_SELFTEST_FORCE_BOTH";

// The first run's folder, kept until the second has run: a Ctrl+C deletes it
// too (AbortRender deletes the one under way).
std::string firstRunFolder;

// During the first run firstRunFolder is still empty and AbortRender alone cleans up; during the
// second, both deletions are needed.
BOOL WINAPI OnSelfTestStop(DWORD) {
    AbortRender();
    if (!firstRunFolder.empty()) {
        RemoveTree(firstRunFolder);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    simhost::EndHostProcess(130);
}

int CouldNotRun(const std::string& reason) {
    std::fprintf(stderr, "lumora-preview: %s\n", reason.c_str());
    return kExitCouldNotRun;
}

// Unset, empty and exactly "0" mean no; any other text means yes, even "00" or "false".
bool ForceBoth() {
    const char* value = std::getenv(kForceBothVariable);
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

struct RunResult {
    Render render;
    std::string outDir;  // the host's out folder, where it left its files
    RunSeen seen;
};

// One play of the scene, with progress on a terminal, else one line.
bool PlayOnce(const RenderRequest& request, int index, const char* title, RunResult& result,
              std::string& whyNot) {
    // Progress goes to stderr, so it is stderr that decides between a line redrawn in place and
    // one plain line on stdout.
    const bool terminal = _isatty(_fileno(stderr)) != 0;
    char what[96];
    std::snprintf(what, sizeof what, "self-test run %d of 2 (%s)", index, title);
    if (!terminal) {
        std::printf("%s...\n", what);
        std::fflush(stdout);
    }
    RenderFailure failure = RenderFailure::kNone;
    const bool played = RunRender(
        request,
        [&](int done, int total) {
            if (terminal && total > 0) {
                // The \r redraws the same line, the trailing blanks cover leftovers of a longer
                // text, and min keeps the count from passing the total.
                std::fprintf(stderr, "\r%s: %d/%d frames   ", what, std::min(done, total), total);
                std::fflush(stderr);
            }
        },
        result.render, failure, whyNot);
    if (terminal) {
        // An empty string padded to 78 columns blanks the progress line, and the second \r puts
        // the cursor back at its start.
        std::fprintf(stderr, "\r%78s\r", "");
        std::fflush(stderr);
    }
    if (!played) {
        return false;
    }
    // The host's files lie beside its frames.
    result.outDir =
        std::filesystem::path(result.render.variants.at(0).framesPath).parent_path().string();
    std::string text;
    // The host writes this file at its end, so a run without it counts as failed even though its
    // frames were rendered.
    if (!ReadWholeFile(result.outDir + "\\" + kSelfTestRunFile, text)) {
        whyNot = "the self-test's host left no " + std::string(kSelfTestRunFile);
        return false;
    }
    return ReadRunSeen(text, result.seen, whyNot);
}

// The file is handed back even when its index is not valid, so the caller must close it in either
// case.
bool OpenFrames(const RunResult& run, std::FILE*& file, FrameIndex& index) {
    file = std::fopen(run.render.variants.at(0).framesPath.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    UpdateFrameIndex(file, index);
    return index.valid;
}

// The two runs' frames, one pair at a time.
bool CompareRuns(const RunResult& first, const RunResult& second, PixelComparison& pixels,
                 std::string& whyNot) {
    // Both start as null because a failed first open skips the second, and the closing loop must
    // tell which were opened.
    std::FILE* files[2] = {nullptr, nullptr};
    FrameIndex indexes[2];
    bool ok = OpenFrames(first, files[0], indexes[0]) && OpenFrames(second, files[1], indexes[1]);
    const std::size_t common = std::min(indexes[0].entries.size(), indexes[1].entries.size());
    Image frames[2];
    // Frames are paired by their position in the files, and a difference is reported under the
    // first run's frame number. One failed read ends the loop.
    for (std::size_t i = 0; ok && i < common; ++i) {
        ok = ReadStreamFrame(files[0], indexes[0].entries[i], frames[0]) &&
             ReadStreamFrame(files[1], indexes[1].entries[i], frames[1]);
        if (ok) {
            AddFrame(pixels, CompareFrames(indexes[0].entries[i].number, frames[0], frames[1]));
        }
    }
    // Frames beyond the shorter run have no partner: with 300 and 298 entries, common is 298 and
    // unmatched is 300 + 298 - 596 = 2.
    pixels.unmatched =
        static_cast<int>(indexes[0].entries.size() + indexes[1].entries.size() - 2 * common);
    for (std::FILE* file : files) {
        if (file != nullptr) std::fclose(file);
    }
    if (!ok) {
        whyNot = "can't read the frames the self-test's hosts rendered";
    }
    return ok;
}

// The settings the plug-in reads, for the font sizes and the outline.
void ReadPluginSettings(const SelfTestRequest& request, SelfTestFacts& facts) {
    lumora::HealthBarConfig healthBar;
    lumora::DamagePopupConfig damagePopup;
    lumora::VehiclePopupConfig vehiclePopup;
    // Without a settings file the three configs keep the values they were constructed with, and
    // those are reported as the defaults.
    if (request.settings.present) {
        lumora::LoadSettingsFrom(lumora::IniTextSource(request.settings.text), healthBar,
                                 damagePopup, vehiclePopup);
        facts.settings = request.settingsPath;
    } else {
        facts.settings =
            "the defaults Lumora.asi writes for itself (no " + request.settingsPath + " here)";
    }
    facts.damageFontSize = damagePopup.FontSize;
    facts.vehicleFontSize = vehiclePopup.FontSize;
    facts.outlineSize = damagePopup.OutlineSize;
}

void RemoveRuns(RunResult (&runs)[2]) {
    for (RunResult& run : runs) {
        RemoveRender(run.render);
    }
    firstRunFolder.clear();
}

}  // namespace

int RunSelfTest(const SelfTestRequest& request) {
    RenderRequest render;
    render.programPath = request.programPath;
    render.asiPath = request.asiPath;
    render.settings = request.settings;
    render.width = request.width;
    render.height = request.height;
    render.hostFlag = kSelfTestHostFlag;
    render.scenePath = "the self-test's scene";
    std::string whyNot;
    if (!ReadSceneScript(SelfTestScene(), render.scenePath, render.scene, whyNot)) {
        return CouldNotRun(whyNot);
    }
    std::error_code error;
    if (!request.reportDir.empty()) {
        // The error code keeps this from throwing; a folder that could not be made shows up later,
        // when the report can't be written.
        std::filesystem::create_directories(request.reportDir, error);
    }
    const std::string reportPath =
        request.reportDir.empty() ? kReportFile : request.reportDir + "\\" + kReportFile;

    // Installed before the first run, so that a Ctrl+C at any point of either run finds the
    // handler in place.
    SetConsoleCtrlHandler(&OnSelfTestStop, TRUE);
    RunResult runs[2];
    const bool forceBoth = ForceBoth();
    render.hostArguments = {forceBoth ? kRunForced : kRunAsIs};
    bool ok = PlayOnce(render, 1, forceBoth ? "with the font wrapper" : "the plug-in as it is",
                       runs[0], whyNot);
    firstRunFolder = runs[0].render.workDir;
    render.hostArguments = {kRunForced};
    // Each step runs only if the ones before it succeeded, so whyNot still holds the first
    // failure's reason.
    ok = ok && PlayOnce(render, 2, "a DrawTextA per copy", runs[1], whyNot);

    SelfTestFacts facts;
    ok = ok && CompareRuns(runs[0], runs[1], facts.pixels, whyNot);
    if (!ok) {
        RemoveRuns(runs);
        return CouldNotRun(whyNot);
    }
    facts.asiPath = std::filesystem::absolute(request.asiPath, error).string();
    facts.asiVersion = FileVersion(request.asiPath);
    ReadPluginSettings(request, facts);
    facts.width = request.width;
    facts.height = request.height;
    facts.frames = render.scene.frames;
    facts.firstTimedFrame = kSelfTestFirstTimedFrame;
    facts.runs[0] = runs[0].seen;
    facts.runs[1] = runs[1].seen;
    // The facts hold their own copies by now, so the frame files are no longer needed, whether or
    // not the report can be written.
    RemoveRuns(runs);

    if (!WriteWholeFile(reportPath, SelfTestReport(facts))) {
        return CouldNotRun("can't write " + reportPath);
    }
    std::printf("%s\n", SelfTestSummary(facts, reportPath).c_str());
    std::fflush(stdout);
    // Only the pixels decide the exit code; the frame times are reported but never fail the test.
    return SelfTestExitCode(facts.pixels);
}

}  // namespace preview
