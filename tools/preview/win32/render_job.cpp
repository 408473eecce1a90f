#include "preview/win32/render_job.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/settings_edit.h"
#include "preview/frame_stream.h"
#include "preview/win32/host_child.h"
#include "simhost/scenario.h"

namespace preview {
namespace {

constexpr DWORD kPollMs = 250;

// The render under way, for AbortRender.
HANDLE activeJob = nullptr;
std::string activeWorkDir;

// One host process and its private folder.
struct HostRun {
    std::string dir;
    std::string scriptPath;
    int width = 0;  // of the frames it renders
    int height = 0;
    PROCESS_INFORMATION process = {};
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0;
    std::FILE* frames = nullptr;  // read while the host writes it, for progress
    FrameIndex index;
};

namespace fs = std::filesystem;

// A file the host left behind, or "" when it left none.
std::string HostFile(const HostRun& run, const std::string& name) {
    std::string bytes;
    ReadWholeFile(run.dir + "\\out\\" + name, bytes);
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    return !out.fail();
}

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
    run.dir = dir;
    run.scriptPath = dir + "\\scene.txt";
    run.width = request.width;
    run.height = request.height;
    std::error_code error;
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
    if (!CreateProcessA(request.programPath.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &run.process)) {
        return false;
    }
    if (job != nullptr) {
        AssignProcessToJobObject(job, run.process.hProcess);
    }
    ResumeThread(run.process.hThread);
    run.started = true;
    return true;
}

void StopHost(HostRun& run) {
    if (run.started && !run.finished) {
        TerminateProcess(run.process.hProcess, 1);
        WaitForSingleObject(run.process.hProcess, 5000);
        run.finished = true;
    }
}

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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

// A host's reason, with the scene named as the player named it rather than
// as its private copy, whose lines are the scene's, one for one.
std::string ForThePlayer(std::string reason, const HostRun& run, const RenderRequest& request) {
    if (reason.rfind(run.scriptPath + ":", 0) == 0) {
        reason.replace(0, run.scriptPath.size(), request.scenePath);
    }
    return reason;
}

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

// Runs the hosts, at most as many at a time as there are processors, until
// all are done or one fails.
bool RunHosts(std::vector<HostRun>& runs, const RenderRequest& request, int framesEach,
              const RenderProgress& progress, RenderFailure& failure, std::string& whyNot) {
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const std::size_t parallel = std::max<std::size_t>(1, system.dwNumberOfProcessors);
    // Hosts die with the preview, even when it is killed.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    activeJob = job;
    bool ok = true;
    std::size_t next = 0;
    for (;;) {
        std::vector<HANDLE> running;
        for (HostRun& run : runs) {
            if (run.started && !run.finished) running.push_back(run.process.hProcess);
        }
        while (next < runs.size() && running.size() < parallel) {
            if (!StartHost(runs[next], request, job)) {
                failure = RenderFailure::kHost;
                whyNot = "can't start the simulated game (" + request.programPath + ")";
                ok = false;
                break;
            }
            running.push_back(runs[next++].process.hProcess);
        }
        if (!ok || running.empty()) {
            break;
        }
        WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, kPollMs);
        int done = 0;
        for (HostRun& run : runs) {
            done += FramesSoFar(run);
            if (run.started && !run.finished &&
                WaitForSingleObject(run.process.hProcess, 0) == WAIT_OBJECT_0) {
                run.finished = true;
                GetExitCodeProcess(run.process.hProcess, &run.exitCode);
                ok = ok && !Failed(run, request, failure, whyNot);
            }
        }
        if (progress) {
            progress(done, framesEach * static_cast<int>(runs.size()));
        }
        if (!ok) {
            break;
        }
    }
    for (HostRun& run : runs) {
        CloseHost(run);
    }
    activeJob = nullptr;
    if (job != nullptr) {
        CloseHandle(job);
    }
    return ok;
}

// The settings file the plug-in writes when it finds none, for a scene that
// changes one setting and so needs the rest of them.
bool PluginDefaults(const RenderRequest& request, const std::string& workDir, std::string& text,
                    RenderFailure& failure, std::string& whyNot) {
    std::vector<HostRun> runs(1);
    if (!PrepareHostRun(runs[0], request, workDir + "\\defaults", nullptr, "load Lumora.asi\n",
                        whyNot)) {
        failure = RenderFailure::kHost;
        return false;
    }
    if (!RunHosts(runs, request, 0, nullptr, failure, whyNot)) {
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
        if (words >> first >> name >> frame && first == "saved" && frame.rfind("frame=", 0) == 0) {
            saved.emplace_back(name, std::atoi(frame.c_str() + 6));
        }
    }
    return saved;
}

}  // namespace

bool RunRender(const RenderRequest& request, const RenderProgress& progress, Render& render,
               RenderFailure& failure, std::string& whyNot) {
    failure = RenderFailure::kNone;
    render = Render{};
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
        if (!request.settings.present &&
            !PluginDefaults(request, render.workDir, iniText, failure, whyNot)) {
            return false;
        }
    }

    std::vector<HostRun> runs(count);
    const std::string script = HostScript(scene);
    for (std::size_t v = 0; v < count; ++v) {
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
        const bool withIni = request.settings.present || scene.hasCompare;
        if (!PrepareHostRun(runs[v], request, render.workDir + "\\v" + std::to_string(v),
                            withIni ? &variantIni : nullptr, script, whyNot)) {
            failure = RenderFailure::kHost;
            return false;
        }
        runs[v].width = hostWidth;
        runs[v].height = hostHeight;
    }
    if (!RunHosts(runs, request, scene.frames, progress, failure, whyNot)) {
        return false;
    }
    for (std::size_t v = 0; v < count; ++v) {
        RenderedVariant variant;
        variant.framesPath = runs[v].dir + "\\out\\" + kFramesFile;
        variant.label = scene.hasCompare ? scene.compare.labels[v] : std::string();
        variant.saved = SavedFrames(runs[v]);
        render.variants.push_back(variant);
    }
    return true;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void RemoveRender(Render& render) {
    if (!render.workDir.empty()) {
        RemoveTree(render.workDir);
        if (activeWorkDir == render.workDir) activeWorkDir.clear();
        render.workDir.clear();
    }
}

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
