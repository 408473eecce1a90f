/*
 * Runs the simulated game in child processes, one for each compared setting or a single one, each
 * in its own folder below a private work folder. StartRender prepares the folders and starts the
 * first hosts; PollRender then has to be called again and again, since it is what notices finished
 * hosts, starts the waiting ones and judges results. Hosts report through files alone: frames, a
 * result and a log. When a render ends, its hosts and handles go but the work folder stays for
 * reading the frames, until RemoveRender or CancelRender deletes it.
 */
#include "preview/win32/render_job.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "common/settings_edit.h"
#include "preview/frame_stream.h"
#include "preview/win32/host_child.h"
#include "simhost/scenario.h"

namespace preview {
namespace {

// The longest WaitForHosts goes without reporting progress; a host that exits ends the wait
// sooner.
constexpr DWORD kPollMs = 250;

// The render under way, for AbortRender.
HANDLE activeJob = nullptr;
// Set as soon as the folder exists, so an abort during preparation removes it too.
std::string activeWorkDir;

namespace fs = std::filesystem;

// A file the host left behind, or "" when it left none.
std::string HostFile(const HostRun& run, const std::string& name) {
    // A failed read leaves this empty, and the callers treat a missing file like an empty one.
    std::string bytes;
    ReadWholeFile(run.dir + "\\out\\" + name, bytes);
    return bytes;
}

// Names look like lumora-preview-4120-3: process id, then a counter that keeps rising over the
// program's renders. A folder already there, perhaps left by an earlier process with the same id,
// makes create_directory give false without an error, and the next number is tried. A real error
// ends the loop, and "" tells the caller that no folder was made.
std::string MakeWorkDir() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    static unsigned counter = 0;
    for (int attempt = 0; !error && attempt < 100; ++attempt) {
        const fs::path dir = temp / ("lumora-preview-" + std::to_string(GetCurrentProcessId()) +
                                     "-" + std::to_string(++counter));
        if (fs::create_directory(dir, error)) {
            return dir.string();
        }
    }
    return "";
}

// Quotes one argument for CreateProcess; the preview's paths never end in a
// backslash, so quotes are all they need.
std::string Quoted(const std::string& argument) { return "\"" + argument + "\""; }

// The private game folder: the plug-in and the settings it is to read.
bool PrepareHostRun(HostRun& run, const RenderRequest& request, const std::string& dir,
                    const std::string* iniText, const std::string& script, std::string& whyNot) {
    // A null iniText means that no settings file is written, and the plug-in then finds none. The
    // size set here is the full picture's; StartRender replaces it with the tile's for a
    // comparison.
    run.dir = dir;
    run.scriptPath = dir + "\\scene.txt";
    run.width = request.width;
    run.height = request.height;
    std::error_code error;
    // create_directory gives false for a folder that exists, so a run can't start on top of
    // another run's files.
    const bool made = fs::create_directory(dir, error) &&
                      fs::create_directory(dir + "\\game", error) &&
                      fs::create_directory(dir + "\\out", error);
    if (!made || !WriteWholeFile(run.scriptPath, script) ||
        (iniText != nullptr && !WriteWholeFile(dir + "\\game\\Lumora.ini", *iniText))) {
        whyNot = "can't prepare the private game folder in " + dir;
        return false;
    }
    if (!fs::copy_file(request.asiPath, dir + "\\game\\Lumora.asi", error)) {
        whyNot = "can't copy " + request.asiPath + " into the private game folder";
        return false;
    }
    return true;
}

// The arguments are positional: flag, game folder, scene, output folder, width, height, then the
// request's extra ones. The host's side reads them in this order, so both must change together.
bool StartHost(HostRun& run, const RenderRequest& request, HANDLE job) {
    const std::string& flag = request.hostFlag.empty() ? kHostRunFlag : request.hostFlag;
    std::string command = Quoted(request.programPath) + " " + flag + " " +
                          Quoted(run.dir + "\\game") + " " + Quoted(run.scriptPath) + " " +
                          Quoted(run.dir + "\\out") + " " + std::to_string(run.width) + " " +
                          std::to_string(run.height);
    for (const std::string& argument : request.hostArguments) {
        command += ' ';
        command += Quoted(argument);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Started suspended so that the host is in the job object before it runs any code, and thus
    // ends with the job from its first instruction on.
    if (!CreateProcessA(request.programPath.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &run.process)) {
        return false;
    }
    // Without a job object the host still runs; StopHost then ends it by its own handle.
    if (job != nullptr) {
        AssignProcessToJobObject(job, run.process.hProcess);
    }
    ResumeThread(run.process.hThread);
    run.started = true;
    return true;
}

// TerminateProcess returns before the process is gone, so this waits, for five seconds at most,
// until the host has let go of its files. Marking the run finished also keeps PollRender from
// judging a host that was stopped on purpose.
void StopHost(HostRun& run) {
    if (run.started && !run.finished) {
        TerminateProcess(run.process.hProcess, 1);
        WaitForSingleObject(run.process.hProcess, 5000);
        run.finished = true;
    }
}

// Can be called again, and for runs that never started: what is released is also reset. The frames
// file is closed here because Windows won't delete a file that is held open this way, and the work
// folder is removed later.
void CloseHost(HostRun& run) {
    StopHost(run);
    if (run.frames != nullptr) {
        std::fclose(run.frames);
        run.frames = nullptr;
    }
    if (run.started) {
        CloseHandle(run.process.hProcess);
        CloseHandle(run.process.hThread);
        run.started = false;
    }
}

// The host creates its frames file some time after it starts, so opening is tried again at each
// poll and 0 is given until then. Once open, the file and its index are kept, and each call only
// brings the index up to date.
int FramesSoFar(HostRun& run) {
    if (run.frames == nullptr) {
        run.frames = std::fopen((run.dir + "\\out\\" + kFramesFile).c_str(), "rb");
    }
    if (run.frames != nullptr) {
        UpdateFrameIndex(run.frames, run.index);
    }
    return static_cast<int>(run.index.entries.size());
}

// The last line of a host's log: where it was when it stopped.
std::string LastLogLine(const HostRun& run) {
    std::istringstream log(HostFile(run, simhost::kHostLogFile));
    std::string line;
    std::string last;
    while (std::getline(log, line)) {
        // The log is read as raw bytes, so the "\r" of a Windows line end is still there; without
        // this a blank line would count as the last one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

// A host's reason, with the scene named as the player named it rather than
// as its private copy, whose lines are the scene's, one for one.
std::string ForThePlayer(std::string reason, const HostRun& run, const RenderRequest& request) {
    // Only a reason that begins with the private path and a colon is changed:
    // "...\v0\scene.txt:12: text" becomes "harbor.txt:12: text" when the player gave harbor.txt.
    if (reason.rfind(run.scriptPath + ":", 0) == 0) {
        reason.replace(0, run.scriptPath.size(), request.scenePath);
    }
    return reason;
}

// Call it once the host has exited and its exit code is stored. failure and whyNot are set only
// when the verdict is a failure.
bool Failed(const HostRun& run, const RenderRequest& request, RenderFailure& failure,
            std::string& whyNot) {
    const HostVerdict verdict =
        JudgeHostRun(HostFile(run, kHostResultFile), run.exitCode, LastLogLine(run));
    if (verdict.exit == kHostOk) {
        return false;
    }
    failure = verdict.exit == kHostPluginFailed  ? RenderFailure::kPlugin
              : verdict.exit == kHostSceneFailed ? RenderFailure::kScene
                                                 : RenderFailure::kHost;
    whyNot = ForThePlayer(verdict.reason, run, request);
    return true;
}

HANDLE MakeJobObject() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        // Closing the last handle to the job kills the hosts in it. Windows closes the handle when
        // the preview ends, even by a crash, so no host is left running. A null job is allowed,
        // and StartHost copes with it.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

// Starts hosts until as many run as there are processors.
bool StartMoreHosts(RenderJob& job, RenderFailure& failure, std::string& whyNot) {
    // With 6 runs and 4 processors, the first call starts runs 0 to 3; when one finishes, 3 are
    // running and the next call starts run 4. nextRun moves past a run as it is started, so none
    // starts twice.
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const std::size_t parallel = std::max<std::size_t>(1, system.dwNumberOfProcessors);
    std::size_t running = 0;
    for (const HostRun& run : job.runs) {
        running += run.started && !run.finished ? 1 : 0;
    }
    for (; job.nextRun < job.runs.size() && running < parallel; ++running) {
        if (!StartHost(job.runs[job.nextRun++], job.request, job.job)) {
            failure = RenderFailure::kHost;
            whyNot = "can't start the simulated game (" + job.request.programPath + ")";
            return false;
        }
    }
    return true;
}

// Ends the hosts and lets the job object go; the folder stays.
void EndHosts(RenderJob& job) {
    // The hosts are stopped and waited for before the job handle closes. Setting ended makes later
    // polls give Failed and a later CancelRender go straight to removing the folder.
    for (HostRun& run : job.runs) {
        CloseHost(run);
    }
    // Another job may have become the active one since, so only this job's own handle is cleared.
    if (activeJob == job.job) activeJob = nullptr;
    if (job.job != nullptr) {
        CloseHandle(job.job);
        job.job = nullptr;
    }
    job.ended = true;
}

// Starts the hosts of runs, already prepared in job.render.workDir.
bool StartHosts(RenderJob& job, RenderFailure& failure, std::string& whyNot) {
    // The handle is published before any host starts, so AbortRender can end those started so far.
    job.job = MakeJobObject();
    job.nextRun = 0;
    job.ended = false;
    activeJob = job.job;
    if (!StartMoreHosts(job, failure, whyNot)) {
        EndHosts(job);
        return false;
    }
    return true;
}

// Waits for the hosts of the job until all are done or one fails.
bool WaitForHosts(RenderJob& job, const RenderProgress& progress, RenderFailure& failure,
                  std::string& whyNot) {
    for (;;) {
        int done = 0;
        int total = 0;
        // PollRender has already ended the hosts when it gives Done or Failed, so nothing is left
        // to clean up on either way out.
        switch (PollRender(job, kPollMs, done, total, failure, whyNot)) {
            case RenderState::Running:
                if (progress) progress(done, total);
                break;
            case RenderState::Done:
                if (progress) progress(done, total);
                return true;
            case RenderState::Failed:
                return false;
        }
    }
}

// The settings file the plug-in writes when it finds none, for a scene that
// changes one setting and so needs the rest of them.
bool PluginDefaults(const RenderRequest& request, const std::string& workDir, std::string& text,
                    RenderFailure& failure, std::string& whyNot) {
    // A job of its own, with a one-line script that only loads the plug-in. Its folder lies inside
    // the caller's work folder and is removed with it, and its render has no workDir, so nothing
    // here deletes files.
    RenderJob job;
    job.request = request;
    job.runs.resize(1);
    if (!PrepareHostRun(job.runs[0], request, workDir + "\\defaults", nullptr, "load Lumora.asi\n",
                        whyNot)) {
        failure = RenderFailure::kHost;
        return false;
    }
    if (!StartHosts(job, failure, whyNot) || !WaitForHosts(job, nullptr, failure, whyNot)) {
        return false;
    }
    if (!ReadWholeFile(workDir + "\\defaults\\game\\Lumora.ini", text) || text.empty()) {
        failure = RenderFailure::kPlugin;
        whyNot = request.asiPath + " wrote no settings file";
        return false;
    }
    return true;
}

// "saved NAME frame=N" lines of the host's log.
std::vector<std::pair<std::string, int>> SavedFrames(const HostRun& run) {
    std::vector<std::pair<std::string, int>> saved;
    std::istringstream log(HostFile(run, simhost::kHostLogFile));
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream words(line);
        std::string first;
        std::string name;
        std::string frame;
        // "saved bay.png frame=120" gives bay.png with 120; the 6 skips "frame=". Names are read
        // as one word, and other log lines are passed over.
        if (words >> first >> name >> frame && first == "saved" && frame.rfind("frame=", 0) == 0) {
            saved.emplace_back(name, std::atoi(frame.c_str() + 6));
        }
    }
    return saved;
}

}  // namespace

// Overwrites job, so a render still in flight has to be cancelled first. After a failure the work
// folder may still exist under job.render, and the caller removes it with RemoveRender or
// CancelRender.
bool StartRender(const RenderRequest& request, RenderJob& job, RenderFailure& failure,
                 std::string& whyNot) {
    failure = RenderFailure::kNone;
    job = RenderJob{};
    job.request = request;
    Render& render = job.render;
    render.workDir = MakeWorkDir();
    if (render.workDir.empty()) {
        failure = RenderFailure::kHost;
        whyNot = "can't make a private folder in the temporary folder";
        return false;
    }
    activeWorkDir = render.workDir;
    render.width = request.width;
    render.height = request.height;

    const SceneScript& scene = request.scene;
    const std::size_t count = scene.hasCompare ? scene.compare.values.size() : 1;
    int hostWidth = request.width;
    int hostHeight = request.height;
    std::string iniText = request.settings.text;
    if (scene.hasCompare) {
        render.tiles = LayOutTiles(request.width, request.height, static_cast<int>(count));
        hostWidth = render.tiles.tileWidth;
        hostHeight = render.tiles.tileHeight;
        // Changing one setting needs a whole file to change it in. When the player has none, the
        // plug-in is first run once to write its defaults, and this call waits for that run.
        if (!request.settings.present &&
            !PluginDefaults(request, render.workDir, iniText, failure, whyNot)) {
            return false;
        }
    }

    job.runs.resize(count);
    job.framesEach = scene.frames;
    const std::string script = HostScript(scene);
    for (std::size_t v = 0; v < count; ++v) {
        // Each variant starts again from the same text, so the variants differ in the compared
        // setting alone.
        std::string variantIni = iniText;
        if (scene.hasCompare) {
            const tools::SettingsEdit edit = tools::ChangeSetting(
                iniText, {scene.compare.section, scene.compare.key, scene.compare.values[v]});
            if (!edit.ok) {
                whyNot = "compare " + scene.compare.key + " " + scene.compare.values[v] + ": " +
                         edit.whyNot;
                failure = RenderFailure::kScene;
                return false;
            }
            variantIni = edit.text;
        }
        // With neither settings nor a comparison no file is written, and the plug-in writes and
        // uses its own.
        const bool withIni = request.settings.present || scene.hasCompare;
        if (!PrepareHostRun(job.runs[v], request, render.workDir + "\\v" + std::to_string(v),
                            withIni ? &variantIni : nullptr, script, whyNot)) {
            failure = RenderFailure::kHost;
            return false;
        }
        // Must come after PrepareHostRun, which sets the full size, and before StartHosts, which
        // puts the size on the command line.
        job.runs[v].width = hostWidth;
        job.runs[v].height = hostHeight;
        RenderedVariant variant;
        variant.framesPath = job.runs[v].dir + "\\out\\" + kFramesFile;
        variant.label = scene.hasCompare ? scene.compare.labels[v] : std::string();
        render.variants.push_back(variant);
    }
    return StartHosts(job, failure, whyNot);
}

// A waitMs of 0 looks without waiting, for callers that have a window to keep alive. Done is given
// once: the job is then ended, and another call gives Failed without setting a reason.
RenderState PollRender(RenderJob& job, unsigned long waitMs, int& framesDone, int& framesTotal,
                       RenderFailure& failure, std::string& whyNot) {
    if (job.ended) {
        return RenderState::Failed;
    }
    std::vector<HANDLE> running;
    for (HostRun& run : job.runs) {
        if (run.started && !run.finished) running.push_back(run.process.hProcess);
    }
    if (!running.empty() && waitMs > 0) {
        WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, waitMs);
    }
    bool ok = true;
    framesDone = 0;
    // Over all variants: 3 variants of 300 frames make 900.
    framesTotal = job.framesEach * static_cast<int>(job.runs.size());
    bool allDone = true;
    for (HostRun& run : job.runs) {
        framesDone += FramesSoFar(run);
        if (run.started && !run.finished &&
            WaitForSingleObject(run.process.hProcess, 0) == WAIT_OBJECT_0) {
            run.finished = true;
            GetExitCodeProcess(run.process.hProcess, &run.exitCode);
            // Once one host has failed, the others are no longer judged, so the first reason found
            // is the one reported.
            ok = ok && !Failed(run, job.request, failure, whyNot);
        }
        allDone = allDone && run.finished;
    }
    // A host that just finished has freed its place, so a waiting run can start now.
    if (ok && !allDone) {
        ok = StartMoreHosts(job, failure, whyNot);
    }
    if (!ok) {
        EndHosts(job);
        return RenderState::Failed;
    }
    if (!allDone) {
        return RenderState::Running;
    }
    // A run of its own (the plug-in's defaults) has no variant to show.
    for (std::size_t v = 0; v < job.render.variants.size(); ++v) {
        job.render.variants[v].saved = SavedFrames(job.runs[v]);
    }
    EndHosts(job);
    return RenderState::Done;
}

// Ending the whole job at once saves stopping the hosts one by one; EndHosts then waits for them
// and closes the frame files, which has to happen before the folder can be deleted. For a job
// already ended only the folder is removed.
void CancelRender(RenderJob& job) {
    if (!job.ended) {
        if (job.job != nullptr) TerminateJobObject(job.job, 1);
        EndHosts(job);
    }
    RemoveRender(job.render);
}

bool RunRender(const RenderRequest& request, const RenderProgress& progress, Render& render,
               RenderFailure& failure, std::string& whyNot) {
    RenderJob job;
    const bool ok =
        StartRender(request, job, failure, whyNot) && WaitForHosts(job, progress, failure, whyNot);
    // Handed over after a failure too, so that the caller can remove the work folder.
    render = job.render;
    return ok;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Clearing workDir makes a second call do nothing. activeWorkDir is cleared only if it is still
// this render's, as a newer render may have set its own.
void RemoveRender(Render& render) {
    if (!render.workDir.empty()) {
        RemoveTree(render.workDir);
        if (activeWorkDir == render.workDir) activeWorkDir.clear();
        render.workDir.clear();
    }
}

// For a program about to exit, as in main.cpp's console handler, which has no RenderJob at hand:
// it works from the two globals alone and leaves the job's handles to the system. The short sleep
// gives the killed hosts time to release their files before the folder is deleted.
void AbortRender() {
    if (activeJob != nullptr) {
        TerminateJobObject(activeJob, 1);
        Sleep(200);
    }
    if (!activeWorkDir.empty()) {
        RemoveTree(activeWorkDir);
    }
}

}  // namespace preview
