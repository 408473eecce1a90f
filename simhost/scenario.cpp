/*
 * Plays a scenario script against the simulated process and logs what comes of it. RunScenario
 * checks the whole script, resolves the folders and sets up process and scene, then passes the
 * lines in order to Play, which picks the handler for each verb. Handlers share one Run and the
 * scene behind TheScene; those that need a device get it through EnsureRenderer, which makes it on
 * first use. RunFrame is the centre: it draws the world, executes the hooked call site, then reads
 * the picture back. A handler that returns false ends the run.
 */
#include "scenario.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "device_recorder.h"
#include "host_image.h"
#include "host_log.h"
#include "host_process.h"
#include "png.h"
#include "renderer.h"
#include "scenario_language.h"
#include "scene.h"
#include "tick_count.h"

namespace simhost {
namespace {

// The clock moves before a frame is drawn, so with the default step the first frame sees 100016.
constexpr std::uint32_t kStartClockMs = 100000;

// What has to last from one script line to the next. One object lives for the whole scenario and
// is handed to each handler.
struct Run {
    RunOptions options;
    Renderer renderer;
    // Set only once the device, its recorder and the device cell are all in place.
    bool rendererReady = false;
    // Fixed once the renderer exists, since the back buffer and the read-back surface have this
    // size.
    int width = 800;
    int height = 600;
    // Counts measured frames too, so the frame numbers in the log skip over them.
    int frames = 0;
    std::uint32_t clockStep = 16;
    // What the script last asked for; EnsureRenderer follows it when it makes the device.
    bool deviceInCell = true;
    bool hashFrames = false;
    bool fixedTickCount = false;  // for the next load
    // Used only while fixedTickCount is set.
    std::uint32_t tickCountMs = 0;
    // Empty until a frame has run, which is how PlaySave knows there is nothing to save.
    std::vector<std::uint32_t> lastFrame;
    std::map<std::string, HMODULE> loaded;  // by the name `load` was given
};

using Words = std::vector<std::string>;

// The whole path of a file or folder, taken from the current folder.
bool WholePath(const std::string& path, std::string& whole) {
    // Without a buffer the call returns the size needed with the closing NUL; with one, it returns
    // the length without it. For C:\game that is 8, then 7.
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return false;
    }
    whole.assign(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, whole.data(), nullptr);
    // A length that reaches size means the path no longer fitted, as when the current folder
    // changed between the calls.
    if (length == 0 || length >= size) {
        return false;
    }
    whole.resize(length);
    return true;
}

// Does its work once; later calls return at once. The recorder goes in before the device is put in
// the cell or shown to afterDevice, so neither gets to use the device unwatched. After a failure
// rendererReady stays false and the handler's false result ends the run.
bool EnsureRenderer(Run& run, std::string& whyNot) {
    if (run.rendererReady) {
        return true;
    }
    if (!CreateRenderer(run.renderer, run.width, run.height, whyNot)) {
        return false;
    }
    if (!InstallDeviceRecorder(run.renderer.device, run.options.outDir + "\\" + kDeviceCallsFile)) {
        whyNot = std::string("can't write ") + kDeviceCallsFile;
        return false;
    }
    SetDeviceCell(run.deviceInCell ? run.renderer.device : nullptr);
    run.rendererReady = true;
    // An optional hook for whoever started the run, called once, when the device is ready.
    if (run.options.afterDevice) {
        run.options.afterDevice(run.renderer.device);
    }
    return true;
}

// Two 32-bit hashes of the pixels side by side (FNV-1a and a multiply-add),
// one word at a time: 64-bit arithmetic costs too much on an emulated i386.
std::uint64_t HashPixels(const std::vector<std::uint32_t>& pixels) {
    std::uint32_t fnv = 0x811C9DC5u;
    std::uint32_t sum = 0;
    for (const std::uint32_t pixel : pixels) {
        // Both hashes depend on the order of the pixels: for pixels 1 and 2, sum ends as 35, for 2
        // and 1 as 67. Unsigned overflow simply wraps.
        fnv = (fnv ^ pixel) * 0x01000193u;
        sum = sum * 33u + pixel;
    }
    return (static_cast<std::uint64_t>(fnv) << 32) | sum;
}

using Stopwatch = std::chrono::steady_clock;

// steady_clock can't be set back, so the result is never negative.
double SecondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// Where a measured frame's time went, in seconds.
struct FrameTimes {
    double inCall = 0.0;  // the hooked call: the plug-in's frame callback
    // Both fields add up over all frames measured into the same object. This one runs from before
    // the clock step to after Present and so contains inCall.
    double whole = 0.0;
};

// One frame of the game: the clock advances, the world is drawn, the call at
// 0x53E293 runs, and the frame is read back and presented. A measured frame
// is neither recorded nor logged, so that only the frame's own work is timed.
void RunFrame(Run& run, FrameTimes* measured) {
    const Stopwatch::time_point frameStart = Stopwatch::now();
    // Moved on before anything else, so that drawing and the plug-in see the same new time.
    SetClock(Clock() + run.clockStep);
    DrawWorld(run.renderer, TheScene());
    ++run.frames;
    if (measured == nullptr) {
        // Started after DrawWorld and stopped right after the call, which keeps the host's own
        // drawing and read-back out of the recording.
        StartRecording(run.frames);
    }
    HostCallOutcome outcome = {};
    // Read before the call, because nesting raises the count further. After 5 runs and with a
    // nesting of 3, the outermost run is number 6, and 7 and 8 happen inside it; the outcome
    // checked below belongs to 6.
    const int routineRun = RoutineCounts().frameRoutine + 1;  // nested runs come after it
    const Stopwatch::time_point callStart = Stopwatch::now();
    // Starts at the entry, not at the call itself, so that any arguments pushed before the call
    // are pushed as well.
    SimExecuteHostCode(CallSiteEntry(kFrameCallSite), &outcome, 0);
    const double inCall = SecondsSince(callStart);
    if (measured == nullptr) {
        StopRecording();
        const std::uint64_t expected = FrameRoutineResult(routineRun);
        // 32-bit x86 code returns a 64-bit integer with its high half in edx and its low half in
        // eax.
        const std::uint64_t returned =
            (static_cast<std::uint64_t>(outcome.edx) << 32) | outcome.eax;
        HostLog(Format("frame %d clock=%u result=%s registers=%s", run.frames,
                       static_cast<unsigned>(Clock()), returned == expected ? "ok" : "wrong",
                       CallerStateIntact(outcome) ? "ok" : "clobbered"));
    }
    // Comes after the call, so the saved picture contains what the plug-in drew.
    FinishFrame(run.renderer, run.lastFrame);
    if (measured == nullptr && run.hashFrames) {
        HostLog(Format("pixels frame=%d hash=%016llx", run.frames,
                       static_cast<unsigned long long>(HashPixels(run.lastFrame))));
    }
    // The view points at lastFrame, which the next frame overwrites; a hook that wants the pixels
    // for longer has to copy them.
    if (measured == nullptr && run.options.afterFrame) {
        run.options.afterFrame(
            FrameView{run.frames, Clock(), run.width, run.height, &run.lastFrame, inCall});
    }
    if (measured != nullptr) {
        measured->inCall += inCall;
        measured->whole += SecondsSince(frameStart);
    }
}

// The committed private memory of the process, region by region. Windows
// reports the same as its private bytes; Wine's GetProcessMemoryInfo leaves
// those at 0, and this sum sees what Windows code (the plug-in, D3DX, the C
// library's heaps) holds, not what Wine's own Unix libraries allocate.
std::size_t CommittedPrivateBytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    // Each region's end is the next one's start. VirtualQuery returns 0 beyond the last address a
    // process can use, which ends the walk.
    for (auto* at = static_cast<const char*>(nullptr);
         VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        // Leaves out reserved address space as well as mapped files and module images.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += region.RegionSize;
        }
        // A region of size 0 would have the loop ask about the same address for ever.
        if (region.RegionSize == 0) {
            break;
        }
    }
    return total;
}

// The keyword arguments after a ped's or vehicle's id, which the language has
// checked: "at X Y Z", "health H" and, where armour isn't null, "armour A".
void ReadKeywords(const Words& w, Point3& position, float& health, float* armour) {
    // Words 0 and 1 are the verb and the id. For "ped p1 at 1 2 3 health 50", i goes from 2 to 6
    // to 8 and stops. A keyword that is left out leaves its old value alone. Whatever is neither
    // "at" nor "health" counts as armour, so a caller that passes null relies on the language not
    // to let that word through.
    for (std::size_t i = 2; i < w.size();) {
        if (w[i] == "at") {
            position =
                Point3{ScenarioFloat(w[i + 1]), ScenarioFloat(w[i + 2]), ScenarioFloat(w[i + 3])};
            i += 4;
        } else {
            (w[i] == "health" ? health : *armour) = ScenarioFloat(w[i + 1]);
            i += 2;
        }
    }
}

bool PlaySize(Run& run, const Words& w, std::string& why) {
    // The device's surfaces can't change size once made, so the size has to be settled before
    // then.
    if (run.rendererReady) {
        why = "only before the first frame";
        return false;
    }
    ScenarioSize(w[1], w[2], run.width, run.height);
    // DrawWorld places the horizon and the ground by the scene's size, so it has to match the back
    // buffer.
    TheScene().width = run.width;
    TheScene().height = run.height;
    return true;
}

bool PlayBuildWord(Run&, const Words& w, std::string&) {
    // Base 0 goes by the prefix: 0x10 is read as 16, 10 as ten and 010 as octal 8.
    SetBuildWord(static_cast<std::uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0)));
    return true;
}

bool PlaySiteBytes(Run&, const Words& w, std::string&) {
    std::uint8_t bytes[5];
    for (int i = 0; i < 5; ++i) {
        // The five bytes are words 2 to 6, read as hexadecimal with or without 0x.
        bytes[i] = static_cast<std::uint8_t>(std::strtoul(w[2 + i].c_str(), nullptr, 16));
    }
    SetCallSiteBytes(w[1] == "frame" ? kFrameCallSite : kPatchCallSite, bytes);
    return true;
}

bool PlaySiteCode(Run&, const Words& w, std::string&) {
    // Any word other than the two tested for gives the plain call.
    const CallShape shape = w[2] == "cdecl"     ? CallShape::kCdecl
                            : w[2] == "stdcall" ? CallShape::kStdcall
                                                : CallShape::kPlain;
    LayOutCallSite(w[1] == "frame" ? kFrameCallSite : kPatchCallSite, shape);
    return true;
}

bool PlayNest(Run&, const Words& w, std::string&) {
    SetFrameCallNesting(std::stoi(w[1]));
    return true;
}

bool PlayLocale(Run&, const Words& w, std::string& why) {
    // msvcrt's locale is the process's: the plug-in's C library shares it.
    const char* name = std::setlocale(LC_ALL, w[1].c_str());
    if (name == nullptr) {
        why = "the C library has no locale \"" + w[1] + "\"";
        return false;
    }
    char sample[16];
    // Shows the locale's decimal sign in the log: 30.5, or 30,5 where a comma is used.
    std::snprintf(sample, sizeof sample, "%.1f", 30.5);
    HostLog(Format("locale name=%s printf=%s", name, sample));
    return true;
}

bool PlayLoad(Run& run, const Words& w, std::string& why) {
    // The device exists before the plug-in does, so start-up code that looks in the device cell
    // finds what the script has set.
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    const std::string path = run.options.gameDir + "\\" + w[1];
    // The counter runs on across loads; the difference gives the reads made during this one.
    const int readsBefore = FixedTickCountReads();
    // Has to come before LoadLibraryA, because the plug-in's DllMain already runs inside that
    // call.
    if (run.fixedTickCount && !FixTickCountFor(w[1], run.tickCountMs, why)) {
        return false;
    }
    const HMODULE module = LoadLibraryA(path.c_str());
    // Read at once, before another call can overwrite it.
    const DWORD error = module != nullptr ? 0 : GetLastError();
    if (module != nullptr) {
        // Keyed by the script's name for PlayUnload. A second load of the same name adds a
        // reference to the module but no entry here, so a single unload then logs gone=no.
        run.loaded[w[1]] = module;
    }
    // A failed load is logged and the script goes on; what a script expects can be just that
    // failure.
    HostLog(module != nullptr ? Format("load %s ok", w[1].c_str())
                              : Format("load %s failed error=%lu", w[1].c_str(), error));
    if (run.fixedTickCount) {
        // The fixed tick count holds for one load only. The next one needs a tick-count line of
        // its own.
        run.fixedTickCount = false;
        HostLog(Format("tick-count fixed=%u reads=%d", run.tickCountMs,
                       FixedTickCountReads() - readsBefore));
    }
    // Without a hook the line has succeeded, loaded or not. A hook sees the outcome and can end
    // the run by returning false.
    return !run.options.afterLoad || run.options.afterLoad(w[1], module != nullptr, error, why);
}

bool PlayUnload(Run& run, const Words& w, std::string& why) {
    const auto found = run.loaded.find(w[1]);
    if (found == run.loaded.end()) {
        why = w[1] + " was not loaded";
        return false;
    }
    const std::string path = run.options.gameDir + "\\" + w[1];
    const bool freed = FreeLibrary(found->second) != 0;
    // The entry goes whether or not FreeLibrary worked, so another unload of this name needs a new
    // load first.
    run.loaded.erase(found);
    // FreeLibrary only drops one reference, so the log also tells whether the module has really
    // left the process.
    HostLog(Format("unload %s %s gone=%s", w[1].c_str(), freed ? "ok" : "failed",
                   GetModuleHandleA(path.c_str()) == nullptr ? "yes" : "no"));
    return true;
}

bool PlayFault(Run&, const Words&, std::string& why) {
    // A page that allows no access faults on every system; the page
    // at address 0 is writable under some emulators.
    auto* page = static_cast<volatile int*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    if (page == nullptr) {
        why = "can't make a page to fault on";
        return false;
    }
    // Logged before the write, since nothing after it may get to run.
    HostLog("fault: writing to a page that allows no access");
    *page = 1;
    // Reached only if a handler deals with the fault and lets the code carry on.
    return true;
}

bool PlayDevice(Run& run, const Words& w, std::string& why) {
    // Set before EnsureRenderer, so that a device made by this very line never enters the cell
    // when the script says off.
    run.deviceInCell = w[1] == "on";
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    // Needed for a device that already existed, as EnsureRenderer then returns without touching
    // the cell.
    SetDeviceCell(run.deviceInCell ? run.renderer.device : nullptr);
    return true;
}

bool PlayPlayer(Run&, const Words& w, std::string&) {
    TheScene().playerPresent = w[1] == "on";
    return true;
}

bool PlayCamera(Run&, const Words& w, std::string&) {
    // Starts from the current camera, so a yaw or field of view that the line leaves out keeps its
    // value.
    Camera camera = TheScene().camera;
    camera.position = Point3{ScenarioFloat(w[1]), ScenarioFloat(w[2]), ScenarioFloat(w[3])};
    if (w.size() > 4) camera.yawDegrees = ScenarioFloat(w[4]);
    if (w.size() > 5) camera.fovDegrees = ScenarioFloat(w[5]);
    SetCamera(camera);
    return true;
}

bool PlayProjection(Run&, const Words& w, std::string&) {
    if (w[1] == "fixed") {
        SetHostProjection(HostProjection::kFixed, ScenarioFloat(w[2]), ScenarioFloat(w[3]));
    } else {
        // Any word but "fixed" and "camera" makes the projection reject all points.
        SetHostProjection(w[1] == "camera" ? HostProjection::kCamera : HostProjection::kRejectAll);
    }
    return true;
}

bool PlayPed(Run&, const Words& w, std::string& why) {
    // An id that isn't known yet gets a new ped; null means that no place was left for it.
    PedState* ped = PedById(w[1]);
    if (ped == nullptr) {
        why = Format("the pool is full (%d peds)", kMaxPeds);
        return false;
    }
    ReadKeywords(w, ped->position, ped->health, &ped->armour);
    // Changing the state isn't enough: it has to be written out before the next frame, as PlayWalk
    // also does at each step.
    WritePed(*ped);
    return true;
}

bool PlayTarget(Run&, const Words& w, std::string& why) {
    if (w[1] == "none") {
        SetPlayerTarget(nullptr);
        return true;
    }
    // Only looks up: an id that PlayPed would create is an error here.
    const PedState* ped = FindPed(w[1]);
    if (ped == nullptr) {
        why = "no ped " + w[1];
        return false;
    }
    SetPlayerTarget(ped->record);
    return true;
}

bool PlayVehicle(Run&, const Words& w, std::string& why) {
    VehicleState* vehicle = VehicleById(w[1]);
    if (vehicle == nullptr) {
        why = Format("the pool is full (%d vehicles)", kMaxPoolSlots);
        return false;
    }
    // Vehicles have no armour, hence the null.
    ReadKeywords(w, vehicle->position, vehicle->health, nullptr);
    WriteVehicle(*vehicle);
    return true;
}

bool PlayRemoveVehicle(Run&, const Words& w, std::string&) {
    RemoveVehicle(w[1]);
    return true;
}

bool PlayPlayerVehicle(Run&, const Words& w, std::string&) {
    SetPlayerVehicle(w[1] == "none" ? std::string() : w[1]);
    return true;
}

bool PlayPool(Run&, const Words& w, std::string&) {
    // Two forms share the verb: "slots" with a number, and on or off for the pool as a whole.
    if (w[1] == "slots") {
        SetPoolSlotCount(std::stoi(w[2]));
    } else {
        SetPoolPresent(w[1] == "on");
    }
    return true;
}

bool PlayPoolArray(Run&, const Words& w, std::string&) {
    SetPoolArray(w[1] == "records", w[2] == "on");
    return true;
}

bool PlayClock(Run&, const Words& w, std::string&) {
    // The next frame adds its step first: after "clock 5000" it runs at 5016 with the default
    // step.
    SetClock(static_cast<std::uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0)));
    return true;
}

bool PlayTickCount(Run& run, const Words& w, std::string&) {
    // Only noted here. The next load applies the value and clears the flag; a second such line
    // before it replaces the first.
    run.fixedTickCount = true;
    run.tickCountMs = static_cast<std::uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0));
    return true;
}

bool PlayClockStep(Run& run, const Words& w, std::string&) {
    // A step of 0 would hold the clock still from frame to frame.
    run.clockStep = static_cast<std::uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0));
    return true;
}

bool PlayWorld(Run&, const Words& w, std::string&) {
    TheScene().drawWorld = w[1] == "on";
    return true;
}

bool PlayScenery(Run&, const Words& w, std::string&) {
    TheScene().scenery = w[1] == "on";
    return true;
}

bool PlayFrame(Run& run, const Words& w, std::string& why) {
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    // Without a count the line runs one frame.
    const int count = w.size() > 1 ? std::stoi(w[1]) : 1;
    for (int i = 0; i < count; ++i) {
        RunFrame(run, nullptr);
    }
    return true;
}

bool PlayWalk(Run& run, const Words& w, std::string& why) {
    PedState* ped = FindPed(w[1]);
    const int count = std::stoi(w[5]);
    if (ped == nullptr) {
        why = "no ped " + w[1];
        return false;
    }
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    // Copied, because the loop overwrites ped->position and the steps are worked out from where
    // the walk began.
    const Point3 from = ped->position;
    const Point3 to{ScenarioFloat(w[2]), ScenarioFloat(w[3]), ScenarioFloat(w[4])};
    for (int i = 1; i <= count; ++i) {
        // Counting from 1 leaves out the starting point and makes t exactly 1 on the last frame.
        // From x = 0 to 10 in 4 frames the ped stands at 2.5, 5, 7.5 and 10.
        const float t = static_cast<float>(i) / static_cast<float>(count);
        ped->position = Point3{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                               from.z + (to.z - from.z) * t};
        WritePed(*ped);
        RunFrame(run, nullptr);
    }
    return true;
}

bool PlaySave(Run& run, const Words& w, std::string& why) {
    const std::string name = SavedFrameName(w[1]);
    // The empty check has to come first, since WritePng reads width * height pixels from the
    // vector.
    if (run.lastFrame.empty() ||
        !WritePng(run.options.outDir + "\\" + name, run.width, run.height, run.lastFrame)) {
        why = "no frame to save as " + name;
        return false;
    }
    HostLog(Format("saved %s frame=%d", name.c_str(), run.frames));
    return true;
}

bool PlayRecord(Run&, const Words& w, std::string&) {
    WriteFrameCalls(w[1] == "on");
    return true;
}

bool PlayHashFrames(Run& run, const Words& w, std::string&) {
    run.hashFrames = w[1] == "on";
    return true;
}

bool PlayMemory(Run& run, const Words&, std::string& why) {
    // The extended structure is the one with PrivateUsage; the call tells it from the shorter one
    // by the size, hence the cast.
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters)) {
        why = "GetProcessMemoryInfo failed";
        return false;
    }
    HostLog(Format("memory frame=%d private=%lu committed=%lu working-set=%lu", run.frames,
                   static_cast<unsigned long>(counters.PrivateUsage),
                   static_cast<unsigned long>(CommittedPrivateBytes()),
                   static_cast<unsigned long>(counters.WorkingSetSize)));
    return true;
}

bool PlayPatchEvent(Run&, const Words&, std::string&) {
    HostCallOutcome outcome = {};
    // The patch routine returns a double, which arrives in the x87 register st0 and not in edx:eax
    // as the frame routine's result does.
    SimExecuteHostCode(CallSiteEntry(kPatchCallSite), &outcome, 1);
    // Read after the call, so it is the number of the run just made. RunFrame reads its count
    // before, because of nesting.
    const int run = RoutineCounts().patchRoutine;
    HostLog(Format("patch-event run=%d result=%s registers=%s byte=0x%x protection=0x%x", run,
                   outcome.st0 == PatchRoutineResult(run) ? "ok" : "wrong",
                   CallerStateIntact(outcome) ? "ok" : "clobbered", ReadHostByte(kPatchedByte),
                   static_cast<unsigned>(PageProtection(kPatchedByte))));
    return true;
}

// Logs both call sites and the patched byte as they are now. Used before and after a load, it
// shows what the plug-in changed.
bool PlaySites(Run&, const Words&, std::string&) {
    HostLog("site frame " + DescribeCallSite(kFrameCallSite));
    HostLog("site patch " + DescribeCallSite(kPatchCallSite));
    HostLog(Format("patched-byte 0x%x protection=0x%x", ReadHostByte(kPatchedByte),
                   static_cast<unsigned>(PageProtection(kPatchedByte))));
    return true;
}

bool PlayCooperativeLevel(Run&, const Words& w, std::string&) {
    // Any word other than these two goes back to reporting D3D_OK.
    SetReportedCooperativeLevel(w[1] == "lost"        ? D3DERR_DEVICELOST
                                : w[1] == "not-reset" ? D3DERR_DEVICENOTRESET
                                                      : D3D_OK);
    return true;
}

bool PlayReset(Run& run, const Words&, std::string& why) {
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    // A reset that fails is logged with its HRESULT and doesn't end the run.
    HostLog(Format("reset hr=0x%lx", static_cast<unsigned long>(ResetDevice(run.renderer))));
    return true;
}

bool PlayLog(Run&, const Words& w, std::string&) {
    std::string text;
    // Leaves out the verb and joins the other words with single spaces.
    for (std::size_t i = 1; i < w.size(); ++i) {
        text += (i > 1 ? " " : "") + w[i];
    }
    HostLog(text);
    return true;
}

bool PlayMeasure(Run& run, const Words& w, std::string& why) {
    if (!EnsureRenderer(run, why)) {
        return false;
    }
    const int count = std::stoi(w[1]);
    FrameTimes times;
    // Taken and thrown away, so that the call after the loop returns the batches of the measured
    // frames alone.
    TakeSpriteBatchTimes();
    for (int i = 0; i < count; ++i) {
        RunFrame(run, &times);
    }
    const SpriteBatchTimes batches = TakeSpriteBatchTimes();
    // All of the frame outside the hooked call: drawing the world, read-back and Present. Ten
    // frames with 0.050 s in all and 0.010 s in the call give callback-ms 1.000, host-frame-ms
    // 4.000 and ratio 0.250. The count divides the sums, so it has to be above 0.
    const double hostFrame = times.whole - times.inCall;
    HostLog(Format(
        "measure frames=%d callback-ms=%.3f host-frame-ms=%.3f ratio=%.3f "
        "batch-ms=%.3f end-ms=%.3f batches=%d",
        count, times.inCall * 1000.0 / count, hostFrame * 1000.0 / count, times.inCall / hostFrame,
        batches.beginToEnd * 1000.0 / count, batches.end * 1000.0 / count, batches.batches));
    return true;
}

// Plays one line, whose words the language has checked. False with a reason
// for what only playing can tell (a ped that isn't there, a full pool, ...).
bool Play(Run& run, const ScenarioLine& line, std::string& why) {
    // There is no default case, so a compiler can warn when a new verb isn't handled here.
    switch (line.verb) {
        case ScenarioVerb::Size:
            return PlaySize(run, line.words, why);
        case ScenarioVerb::BuildWord:
            return PlayBuildWord(run, line.words, why);
        case ScenarioVerb::SiteBytes:
            return PlaySiteBytes(run, line.words, why);
        case ScenarioVerb::SiteCode:
            return PlaySiteCode(run, line.words, why);
        case ScenarioVerb::Nest:
            return PlayNest(run, line.words, why);
        case ScenarioVerb::Locale:
            return PlayLocale(run, line.words, why);
        case ScenarioVerb::Load:
            return PlayLoad(run, line.words, why);
        case ScenarioVerb::Unload:
            return PlayUnload(run, line.words, why);
        case ScenarioVerb::Fault:
            return PlayFault(run, line.words, why);
        case ScenarioVerb::Device:
            return PlayDevice(run, line.words, why);
        case ScenarioVerb::Player:
            return PlayPlayer(run, line.words, why);
        case ScenarioVerb::Camera:
            return PlayCamera(run, line.words, why);
        case ScenarioVerb::Projection:
            return PlayProjection(run, line.words, why);
        case ScenarioVerb::Ped:
            return PlayPed(run, line.words, why);
        case ScenarioVerb::Target:
            return PlayTarget(run, line.words, why);
        case ScenarioVerb::Vehicle:
            return PlayVehicle(run, line.words, why);
        case ScenarioVerb::RemoveVehicle:
            return PlayRemoveVehicle(run, line.words, why);
        case ScenarioVerb::PlayerVehicle:
            return PlayPlayerVehicle(run, line.words, why);
        case ScenarioVerb::Pool:
            return PlayPool(run, line.words, why);
        case ScenarioVerb::PoolArray:
            return PlayPoolArray(run, line.words, why);
        case ScenarioVerb::Clock:
            return PlayClock(run, line.words, why);
        case ScenarioVerb::TickCount:
            return PlayTickCount(run, line.words, why);
        case ScenarioVerb::ClockStep:
            return PlayClockStep(run, line.words, why);
        case ScenarioVerb::World:
            return PlayWorld(run, line.words, why);
        case ScenarioVerb::Scenery:
            return PlayScenery(run, line.words, why);
        case ScenarioVerb::Frame:
            return PlayFrame(run, line.words, why);
        case ScenarioVerb::Walk:
            return PlayWalk(run, line.words, why);
        case ScenarioVerb::Save:
            return PlaySave(run, line.words, why);
        case ScenarioVerb::Record:
            return PlayRecord(run, line.words, why);
        case ScenarioVerb::HashFrames:
            return PlayHashFrames(run, line.words, why);
        case ScenarioVerb::Memory:
            return PlayMemory(run, line.words, why);
        case ScenarioVerb::PatchEvent:
            return PlayPatchEvent(run, line.words, why);
        case ScenarioVerb::Sites:
            return PlaySites(run, line.words, why);
        case ScenarioVerb::CooperativeLevel:
            return PlayCooperativeLevel(run, line.words, why);
        case ScenarioVerb::Reset:
            return PlayReset(run, line.words, why);
        case ScenarioVerb::Log:
            return PlayLog(run, line.words, why);
        case ScenarioVerb::Measure:
            return PlayMeasure(run, line.words, why);
    }
    // Reached only by a verb that has no case above.
    return false;
}

}  // namespace

bool RunScenario(const RunOptions& options, std::string& whyNot) {
    // Binary mode passes the line ends on to ReadScenario just as they are in the file.
    std::ifstream file(options.scenarioPath, std::ios::binary);
    if (!file) {
        whyNot = "can't read the scenario " + options.scenarioPath;
        return false;
    }
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    Scenario scenario;
    // The whole script is checked before anything is set up, so a mistake in its last line stops
    // the run before the first line plays.
    if (!ReadScenario(text, options.scenarioPath, scenario, whyNot)) {
        return false;
    }
    Run run;
    run.options = options;
    // Both folders are resolved once, here: the host then changes into the
    // game folder, where a relative path would mean another folder.
    if (!WholePath(options.gameDir, run.options.gameDir) ||
        !WholePath(options.outDir, run.options.outDir)) {
        whyNot = "can't resolve the folders " + options.gameDir + " and " + options.outDir;
        return false;
    }
    // Counts only when both are given; otherwise the defaults in Run stay. A size line in the
    // script can still change the result.
    if (options.width > 0 && options.height > 0) {
        run.width = options.width;
        run.height = options.height;
    }
    OpenHostLog(run.options.outDir + "\\" + kHostLogFile);
    // The game runs in its own folder, and plug-ins may count on it.
    if (!SetCurrentDirectoryA(run.options.gameDir.c_str())) {
        whyNot = "can't enter the game folder " + run.options.gameDir;
        return false;
    }
    // The second step runs only if the first worked, so the scene is never set up without the
    // game's address range, and whyNot holds the reason of the step that failed.
    if (!LayOutHostProcess(whyNot) || !InitScene(run.width, run.height, whyNot)) {
        return false;
    }
    // Set before the first line plays, so a clock line in the script has the last word.
    SetClock(kStartClockMs);

    for (const ScenarioLine& line : scenario.lines) {
        std::string why;
        if (!Play(run, line, why)) {
            // Gives messages such as "walk.txt:12: target: no ped p3".
            whyNot = options.scenarioPath + ":" + std::to_string(line.number) + ": " +
                     line.words[0] + ": " + why;
            return false;
        }
    }
    // Written only when all lines have played, so a log without it belongs to a run that was cut
    // short.
    HostLog("end");
    return true;
}

}  // namespace simhost
