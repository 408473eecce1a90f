#include "scenario.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "device_recorder.h"
#include "host_image.h"
#include "host_log.h"
#include "host_process.h"
#include "png.h"
#include "renderer.h"
#include "scene.h"
#include "tick_count.h"

namespace simhost {
namespace {

constexpr std::uint32_t kStartClockMs = 100000;

struct Run {
    RunOptions options;
    Renderer renderer;
    bool rendererReady = false;
    int width = 800;
    int height = 600;
    int frames = 0;
    std::uint32_t clockStep = 16;
    bool deviceInCell = true;
    bool hashFrames = false;
    bool fixedTickCount = false;  // for the next load
    std::uint32_t tickCountMs = 0;
    std::vector<std::uint32_t> lastFrame;
    std::map<std::string, HMODULE> loaded;  // by the name `load` was given
};

using Words = std::vector<std::string>;
using Command = std::function<bool(Run&, const Words&, std::string&)>;

// The C locale's way whatever locale the scenario set ("locale"), and nan
// and inf as hostile values.
float Float(const std::string& text) {
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool EnsureRenderer(Run& run, std::string& whyNot) {
    if (run.rendererReady) {
        return true;
    }
    if (!CreateRenderer(run.renderer, run.width, run.height, whyNot)) {
        return false;
    }
    if (!InstallDeviceRecorder(run.renderer.device, run.options.outDir + "\\device-calls.txt")) {
        whyNot = "can't write device-calls.txt";
        return false;
    }
    SetDeviceCell(run.deviceInCell ? run.renderer.device : nullptr);
    run.rendererReady = true;
    return true;
}

bool OutcomeIsIntact(const HostCallOutcome& outcome) { return CallerStateIntact(outcome); }

// Two 32-bit hashes of the pixels side by side (FNV-1a and a multiply-add),
// one word at a time: 64-bit arithmetic costs too much on an emulated i386.
std::uint64_t HashPixels(const std::vector<std::uint32_t>& pixels) {
    std::uint32_t fnv = 0x811C9DC5u;
    std::uint32_t sum = 0;
    for (const std::uint32_t pixel : pixels) {
        fnv = (fnv ^ pixel) * 0x01000193u;
        sum = sum * 33u + pixel;
    }
    return (static_cast<std::uint64_t>(fnv) << 32) | sum;
}

double NowSeconds() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Where a measured frame's time went, in seconds.
struct FrameTimes {
    double inCall = 0.0;  // the hooked call: the plug-in's frame callback
    double whole = 0.0;
};

// One frame of the game: the clock advances, the world is drawn, the call at
// 0x53E293 runs, and the frame is read back and presented. A measured frame
// is neither recorded nor logged, so that only the frame's own work is timed.
void RunFrame(Run& run, FrameTimes* measured) {
    const double frameStart = NowSeconds();
    SetClock(Clock() + run.clockStep);
    DrawWorld(run.renderer, TheScene());
    ++run.frames;
    if (measured == nullptr) {
        StartRecording(run.frames);
    }
    HostCallOutcome outcome = {};
    const int routineRun = RoutineCounts().frameRoutine + 1;  // nested runs come after it
    const double callStart = NowSeconds();
    SimExecuteHostCode(CallSiteEntry(kFrameCallSite), &outcome, 0);
    const double callEnd = NowSeconds();
    if (measured == nullptr) {
        StopRecording();
        const std::uint64_t expected = FrameRoutineResult(routineRun);
        const std::uint64_t returned =
            (static_cast<std::uint64_t>(outcome.edx) << 32) | outcome.eax;
        HostLog(Format("frame %d clock=%u result=%s registers=%s", run.frames,
                       static_cast<unsigned>(Clock()), returned == expected ? "ok" : "wrong",
                       OutcomeIsIntact(outcome) ? "ok" : "clobbered"));
    }
    FinishFrame(run.renderer, run.lastFrame);
    if (measured == nullptr && run.hashFrames) {
        HostLog(Format("pixels frame=%d hash=%016llx", run.frames,
                       static_cast<unsigned long long>(HashPixels(run.lastFrame))));
    }
    if (measured == nullptr && run.options.afterFrame) {
        run.options.afterFrame(
            FrameView{run.frames, Clock(), run.width, run.height, &run.lastFrame});
    }
    if (measured != nullptr) {
        measured->inCall += callEnd - callStart;
        measured->whole += NowSeconds() - frameStart;
    }
}

// The committed private memory of the process, region by region. Windows
// reports the same as its private bytes; Wine's GetProcessMemoryInfo leaves
// those at 0, and this sum sees what Windows code (the plug-in, D3DX, the C
// library's heaps) holds, not what Wine's own Unix libraries allocate.
std::size_t CommittedPrivateBytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (auto* at = static_cast<const char*>(nullptr);
         VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += region.RegionSize;
        }
        if (region.RegionSize == 0) {
            break;
        }
    }
    return total;
}

// Keyword arguments after a command's first words: "at X Y Z", "health H", "armour A".
bool ReadKeywords(const Words& words, std::size_t from, Point3* position, float* health,
                  float* armour, std::string& whyNot) {
    for (std::size_t i = from; i < words.size();) {
        if (words[i] == "at" && position != nullptr && i + 3 < words.size()) {
            *position = Point3{Float(words[i + 1]), Float(words[i + 2]), Float(words[i + 3])};
            i += 4;
        } else if (words[i] == "health" && health != nullptr && i + 1 < words.size()) {
            *health = Float(words[i + 1]);
            i += 2;
        } else if (words[i] == "armour" && armour != nullptr && i + 1 < words.size()) {
            *armour = Float(words[i + 1]);
            i += 2;
        } else {
            whyNot = "unexpected \"" + words[i] + "\"";
            return false;
        }
    }
    return true;
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"size",
         [](Run& run, const Words& w, std::string& why) {
             if (run.rendererReady || w.size() != 3) {
                 why = "size takes W H, before the first frame";
                 return false;
             }
             run.width = std::atoi(w[1].c_str());
             run.height = std::atoi(w[2].c_str());
             TheScene().width = run.width;
             TheScene().height = run.height;
             return true;
         }},
        {"build-word",
         [](Run&, const Words& w, std::string&) {
             SetBuildWord(static_cast<std::uint32_t>(std::strtoul(w.at(1).c_str(), nullptr, 0)));
             return true;
         }},
        {"site-bytes",
         [](Run&, const Words& w, std::string& why) {
             if (w.size() != 7 || (w[1] != "frame" && w[1] != "patch")) {
                 why = "site-bytes takes frame|patch and five bytes in hex";
                 return false;
             }
             std::uint8_t bytes[5];
             for (int i = 0; i < 5; ++i) {
                 bytes[i] = static_cast<std::uint8_t>(std::strtoul(w[2 + i].c_str(), nullptr, 16));
             }
             SetCallSiteBytes(w[1] == "frame" ? kFrameCallSite : kPatchCallSite, bytes);
             return true;
         }},
        {"site-code",
         [](Run&, const Words& w, std::string& why) {
             static const std::map<std::string, CallShape> shapes = {
                 {"plain", CallShape::kPlain},
                 {"cdecl", CallShape::kCdecl},
                 {"stdcall", CallShape::kStdcall}};
             if (w.size() != 3 || (w[1] != "frame" && w[1] != "patch") || shapes.count(w[2]) == 0) {
                 why = "site-code takes frame|patch and plain|cdecl|stdcall";
                 return false;
             }
             LayOutCallSite(w[1] == "frame" ? kFrameCallSite : kPatchCallSite, shapes.at(w[2]));
             return true;
         }},
        {"nest",
         [](Run&, const Words& w, std::string& why) {
             const int executions = std::atoi(w.at(1).c_str());
             if (executions < 1) {
                 why = "nest takes a number of executions, 1 or more";
                 return false;
             }
             SetFrameCallNesting(executions);
             return true;
         }},
        {"locale",
         [](Run&, const Words& w, std::string& why) {
             // msvcrt's locale is the process's: the plug-in's C library shares it.
             const char* name = std::setlocale(LC_ALL, w.at(1).c_str());
             if (name == nullptr) {
                 why = "the C library has no locale \"" + w[1] + "\"";
                 return false;
             }
             char sample[16];
             std::snprintf(sample, sizeof sample, "%.1f", 30.5);
             HostLog(Format("locale name=%s printf=%s", name, sample));
             return true;
         }},
        {"load",
         [](Run& run, const Words& w, std::string& why) {
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             const std::string path = run.options.gameDir + "\\" + w.at(1);
             const int readsBefore = FixedTickCountReads();
             if (run.fixedTickCount && !FixTickCountFor(w.at(1), run.tickCountMs, why)) {
                 return false;
             }
             const HMODULE module = LoadLibraryA(path.c_str());
             const DWORD error = module != nullptr ? 0 : GetLastError();
             if (module != nullptr) {
                 run.loaded[w.at(1)] = module;
             }
             HostLog(module != nullptr
                         ? Format("load %s ok", w.at(1).c_str())
                         : Format("load %s failed error=%lu", w.at(1).c_str(), error));
             if (run.fixedTickCount) {
                 run.fixedTickCount = false;
                 HostLog(Format("tick-count fixed=%u reads=%d", run.tickCountMs,
                                FixedTickCountReads() - readsBefore));
             }
             return !run.options.afterLoad ||
                    run.options.afterLoad(w.at(1), module != nullptr, error, why);
         }},
        {"unload",
         [](Run& run, const Words& w, std::string& why) {
             const auto found = run.loaded.find(w.at(1));
             if (found == run.loaded.end()) {
                 why = w[1] + " was not loaded";
                 return false;
             }
             const std::string path = run.options.gameDir + "\\" + w[1];
             const bool freed = FreeLibrary(found->second) != 0;
             run.loaded.erase(found);
             HostLog(Format("unload %s %s gone=%s", w[1].c_str(), freed ? "ok" : "failed",
                            GetModuleHandleA(path.c_str()) == nullptr ? "yes" : "no"));
             return true;
         }},
        {"fault",
         [](Run&, const Words&, std::string& why) {
             // A page that allows no access faults on every system; the page
             // at address 0 is writable under some emulators.
             auto* page = static_cast<volatile int*>(
                 VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
             if (page == nullptr) {
                 why = "can't make a page to fault on";
                 return false;
             }
             HostLog("fault: writing to a page that allows no access");
             *page = 1;
             return true;
         }},
        {"device",
         [](Run& run, const Words& w, std::string& why) {
             run.deviceInCell = w.at(1) == "on";
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             SetDeviceCell(run.deviceInCell ? run.renderer.device : nullptr);
             return true;
         }},
        {"player",
         [](Run&, const Words& w, std::string&) {
             TheScene().playerPresent = w.at(1) == "on";
             return true;
         }},
        {"camera",
         [](Run&, const Words& w, std::string& why) {
             if (w.size() < 4) {
                 why = "camera takes X Y Z [YAW [FOV]]";
                 return false;
             }
             Camera camera = TheScene().camera;
             camera.position = Point3{Float(w[1]), Float(w[2]), Float(w[3])};
             if (w.size() > 4) camera.yawDegrees = Float(w[4]);
             if (w.size() > 5) camera.fovDegrees = Float(w[5]);
             SetCamera(camera);
             return true;
         }},
        {"projection",
         [](Run&, const Words& w, std::string& why) {
             if (w.at(1) == "camera" || w[1] == "reject") {
                 SetHostProjection(w[1] == "camera" ? HostProjection::kCamera
                                                    : HostProjection::kRejectAll);
             } else if (w[1] == "fixed" && w.size() == 4) {
                 SetHostProjection(HostProjection::kFixed, Float(w[2]), Float(w[3]));
             } else {
                 why = "projection takes camera, reject or fixed X Y";
                 return false;
             }
             return true;
         }},
        {"ped",
         [](Run&, const Words& w, std::string& why) {
             PedState& ped = PedById(w.at(1));
             if (!ReadKeywords(w, 2, &ped.position, &ped.health, &ped.armour, why)) {
                 return false;
             }
             WritePed(ped);
             return true;
         }},
        {"target",
         [](Run&, const Words& w, std::string& why) {
             if (w.at(1) == "none") {
                 SetPlayerTarget(nullptr);
                 return true;
             }
             const PedState* ped = FindPed(w.at(1));
             if (ped == nullptr) {
                 why = "no ped " + w.at(1);
                 return false;
             }
             SetPlayerTarget(ped->record);
             return true;
         }},
        {"vehicle",
         [](Run&, const Words& w, std::string& why) {
             VehicleState& vehicle = VehicleById(w.at(1));
             if (vehicle.slot < 0) {
                 why = "the pool is full";
                 return false;
             }
             if (!ReadKeywords(w, 2, &vehicle.position, &vehicle.health, nullptr, why)) {
                 return false;
             }
             WriteVehicle(vehicle);
             return true;
         }},
        {"remove-vehicle",
         [](Run&, const Words& w, std::string&) {
             RemoveVehicle(w.at(1));
             return true;
         }},
        {"player-vehicle",
         [](Run&, const Words& w, std::string&) {
             SetPlayerVehicle(w.at(1) == "none" ? std::string() : w.at(1));
             return true;
         }},
        {"pool",
         [](Run&, const Words& w, std::string&) {
             if (w.at(1) == "slots") {
                 SetPoolSlotCount(std::atoi(w.at(2).c_str()));
             } else {
                 SetPoolPresent(w.at(1) == "on");
             }
             return true;
         }},
        {"pool-array",
         [](Run&, const Words& w, std::string& why) {
             if (w.size() != 3 || (w[1] != "records" && w[1] != "flags") ||
                 (w[2] != "null" && w[2] != "on")) {
                 why = "pool-array takes records|flags null|on";
                 return false;
             }
             SetPoolArray(w[1] == "records", w[2] == "on");
             return true;
         }},
        {"clock",
         [](Run&, const Words& w, std::string&) {
             SetClock(static_cast<std::uint32_t>(std::strtoul(w.at(1).c_str(), nullptr, 0)));
             return true;
         }},
        {"tick-count",
         [](Run& run, const Words& w, std::string&) {
             run.fixedTickCount = true;
             run.tickCountMs =
                 static_cast<std::uint32_t>(std::strtoul(w.at(1).c_str(), nullptr, 0));
             return true;
         }},
        {"clock-step",
         [](Run& run, const Words& w, std::string&) {
             run.clockStep = static_cast<std::uint32_t>(std::strtoul(w.at(1).c_str(), nullptr, 0));
             return true;
         }},
        {"world",
         [](Run&, const Words& w, std::string&) {
             TheScene().drawWorld = w.at(1) == "on";
             return true;
         }},
        {"scenery",
         [](Run&, const Words& w, std::string&) {
             TheScene().scenery = w.at(1) == "on";
             return true;
         }},
        {"frame",
         [](Run& run, const Words& w, std::string& why) {
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             const int count = w.size() > 1 ? std::atoi(w[1].c_str()) : 1;
             for (int i = 0; i < count; ++i) {
                 RunFrame(run, nullptr);
             }
             return true;
         }},
        {"walk",
         [](Run& run, const Words& w, std::string& why) {
             PedState* ped = w.size() == 6 ? FindPed(w[1]) : nullptr;
             const int count = w.size() == 6 ? std::atoi(w[5].c_str()) : 0;
             if (ped == nullptr || count < 1) {
                 why = "walk takes a ped's ID, X Y Z and a count of frames";
                 return false;
             }
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             const Point3 from = ped->position;
             const Point3 to{Float(w[2]), Float(w[3]), Float(w[4])};
             for (int i = 1; i <= count; ++i) {
                 const float t = static_cast<float>(i) / static_cast<float>(count);
                 ped->position = Point3{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                        from.z + (to.z - from.z) * t};
                 WritePed(*ped);
                 RunFrame(run, nullptr);
             }
             return true;
         }},
        {"save",
         [](Run& run, const Words& w, std::string& why) {
             std::string name = w.at(1);
             if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
                 name += ".png";
             }
             if (run.lastFrame.empty() || !WritePng(run.options.outDir + "\\" + name, run.width,
                                                    run.height, run.lastFrame)) {
                 why = "no frame to save as " + name;
                 return false;
             }
             HostLog(Format("saved %s frame=%d", name.c_str(), run.frames));
             return true;
         }},
        {"record",
         [](Run&, const Words& w, std::string&) {
             WriteFrameCalls(w.at(1) == "on");
             return true;
         }},
        {"hash-frames",
         [](Run& run, const Words& w, std::string&) {
             run.hashFrames = w.at(1) == "on";
             return true;
         }},
        {"memory",
         [](Run& run, const Words&, std::string& why) {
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
         }},
        {"patch-event",
         [](Run&, const Words&, std::string&) {
             HostCallOutcome outcome = {};
             SimExecuteHostCode(CallSiteEntry(kPatchCallSite), &outcome, 1);
             const int run = RoutineCounts().patchRoutine;
             HostLog(Format("patch-event run=%d result=%s registers=%s byte=0x%x protection=0x%x",
                            run, outcome.st0 == PatchRoutineResult(run) ? "ok" : "wrong",
                            OutcomeIsIntact(outcome) ? "ok" : "clobbered",
                            ReadHostByte(kPatchedByte),
                            static_cast<unsigned>(PageProtection(kPatchedByte))));
             return true;
         }},
        {"sites",
         [](Run&, const Words&, std::string&) {
             HostLog("site frame " + DescribeCallSite(kFrameCallSite));
             HostLog("site patch " + DescribeCallSite(kPatchCallSite));
             HostLog(Format("patched-byte 0x%x protection=0x%x", ReadHostByte(kPatchedByte),
                            static_cast<unsigned>(PageProtection(kPatchedByte))));
             return true;
         }},
        {"cooperative-level",
         [](Run&, const Words& w, std::string&) {
             SetReportedCooperativeLevel(w.at(1) == "lost"        ? D3DERR_DEVICELOST
                                         : w.at(1) == "not-reset" ? D3DERR_DEVICENOTRESET
                                                                  : D3D_OK);
             return true;
         }},
        {"reset",
         [](Run& run, const Words&, std::string& why) {
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             HostLog(
                 Format("reset hr=0x%lx", static_cast<unsigned long>(ResetDevice(run.renderer))));
             return true;
         }},
        {"log",
         [](Run&, const Words& w, std::string&) {
             std::string text;
             for (std::size_t i = 1; i < w.size(); ++i) {
                 text += (i > 1 ? " " : "") + w[i];
             }
             HostLog(text);
             return true;
         }},
        {"measure",
         [](Run& run, const Words& w, std::string& why) {
             if (!EnsureRenderer(run, why)) {
                 return false;
             }
             const int count = std::atoi(w.at(1).c_str());
             FrameTimes times;
             TakeSpriteBatchTimes();
             for (int i = 0; i < count; ++i) {
                 RunFrame(run, &times);
             }
             const SpriteBatchTimes batches = TakeSpriteBatchTimes();
             const double hostFrame = times.whole - times.inCall;
             HostLog(
                 Format("measure frames=%d callback-ms=%.3f host-frame-ms=%.3f ratio=%.3f "
                        "batch-ms=%.3f end-ms=%.3f batches=%d",
                        count, times.inCall * 1000.0 / count, hostFrame * 1000.0 / count,
                        times.inCall / hostFrame, batches.beginToEnd * 1000.0 / count,
                        batches.end * 1000.0 / count, batches.batches));
             return true;
         }},
    };
    return commands;
}

Words SplitWords(const std::string& line) {
    std::istringstream in(line);
    Words words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

bool RunScenario(const RunOptions& options, std::string& whyNot) {
    Run run;
    run.options = options;
    std::ifstream script(options.scenarioPath);
    if (!script) {
        whyNot = "can't read the scenario " + options.scenarioPath;
        return false;
    }
    OpenHostLog(options.outDir + "\\host-log.txt");
    SetCurrentDirectoryA(options.gameDir.c_str());
    if (!LayOutHostProcess(whyNot) || !InitScene(run.width, run.height, whyNot)) {
        return false;
    }
    SetClock(kStartClockMs);

    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        const Words words = SplitWords(line.substr(0, line.find('#')));
        if (words.empty()) {
            continue;
        }
        const auto command = Commands().find(words[0]);
        std::string why;
        bool done = false;
        if (command == Commands().end()) {
            why = "unknown command";
        } else {
            try {
                done = command->second(run, words, why);
            } catch (const std::out_of_range&) {
                why = "missing argument";
            }
        }
        if (!done) {
            whyNot = options.scenarioPath + ":" + std::to_string(lineNumber) + ": " + words[0] +
                     ": " + why;
            return false;
        }
    }
    HostLog("end");
    return true;
}

bool IsScenarioCommand(const std::string& name) { return Commands().count(name) != 0; }

}  // namespace simhost
