#include "scenario_language.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>

namespace simhost {
namespace {

using Words = std::vector<std::string>;

constexpr int kMaxFrameCount = 100000;
constexpr int kMaxFrameSize = 100000;

// --- Words ------------------------------------------------------------------

// Whether the whole word reads as a Number (in base, for whole numbers).
template <typename Number, typename... Base>
bool ReadsWhole(const std::string& word, Number& value, Base... base) {
    const char* end = word.data() + word.size();
    const std::from_chars_result read = std::from_chars(word.data(), end, value, base...);
    return !word.empty() && read.ptr == end && read.ec == std::errc{};
}

// A float, whole: "1.5", "-2", "nan", "inf", "1e30" (not "1e39", past a float's range).
bool IsNumber(const std::string& word) {
    float value = 0.0f;
    return ReadsWhole(word, value);
}

// A whole number from low to high, in decimal.
bool IsCount(const std::string& word, long long low, long long high) {
    long long value = 0;
    return ReadsWhole(word, value) && value >= low && value <= high;
}

// An unsigned 32-bit number, in decimal or with 0x in hex.
bool IsWord32(const std::string& word) {
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    unsigned long long value = 0;
    return ReadsWhole(hex ? word.substr(2) : word, value, hex ? 16 : 10) && value <= 0xFFFFFFFFull;
}

bool IsHexByte(const std::string& word) {
    unsigned value = 0;
    return ReadsWhole(word, value, 16) && value <= 0xFF;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> choices) {
    return std::any_of(choices.begin(), choices.end(),
                       [&](const char* choice) { return word == choice; });
}

// --- The commands' words ------------------------------------------------------

using Check = std::string (*)(const Words&);

std::string Takes(const Words& w, const char* what) { return w[0] + " takes " + what; }

std::string Nothing(const Words& w) { return w.size() == 1 ? "" : Takes(w, "nothing more"); }

std::string OneWord(const Words& w) { return w.size() == 2 ? "" : Takes(w, "one word"); }

std::string AnyWords(const Words&) { return ""; }

std::string OnOrOff(const Words& w) {
    return w.size() == 2 && OneOf(w[1], {"on", "off"}) ? "" : Takes(w, "on or off");
}

std::string OneCount(const Words& w, const char* what) {
    return w.size() == 2 && IsCount(w[1], 1, kMaxFrameCount) ? "" : Takes(w, what);
}

// Keyword arguments after an id: "at X Y Z", "health H", "armour A".
std::string Keywords(const Words& w, bool armour) {
    if (w.size() < 2) {
        return w[0] + " needs an id";
    }
    for (std::size_t i = 2; i < w.size();) {
        const std::size_t numbers = w[i] == "at"                                       ? 3
                                    : w[i] == "health" || (armour && w[i] == "armour") ? 1
                                                                                       : 0;
        if (numbers == 0) {
            return "unexpected \"" + w[i] + "\" (expected at X Y Z, health H" +
                   (armour ? ", armour A)" : ")");
        }
        for (std::size_t k = 1; k <= numbers; ++k) {
            if (i + k >= w.size() || !IsNumber(w[i + k])) {
                return w[i] + " takes " + (numbers == 3 ? "three numbers" : "a number");
            }
        }
        i += numbers + 1;
    }
    return "";
}

std::string CheckSize(const Words& w) {
    int width = 0;
    int height = 0;
    return w.size() == 3 && ScenarioSize(w[1], w[2], width, height)
               ? ""
               : Takes(w, "a width and a height, 1 to 100000");
}

std::string CheckBuildWord(const Words& w) {
    return w.size() == 2 && IsWord32(w[1]) ? "" : Takes(w, "a 32-bit number");
}

std::string CheckSiteBytes(const Words& w) {
    const bool bytes = w.size() == 7 && std::all_of(w.begin() + 2, w.end(), IsHexByte);
    return bytes && OneOf(w[1], {"frame", "patch"}) ? ""
                                                    : Takes(w, "frame|patch and five bytes in hex");
}

std::string CheckSiteCode(const Words& w) {
    return w.size() == 3 && OneOf(w[1], {"frame", "patch"}) &&
                   OneOf(w[2], {"plain", "cdecl", "stdcall"})
               ? ""
               : Takes(w, "frame|patch and plain|cdecl|stdcall");
}

std::string CheckNest(const Words& w) {
    return w.size() == 2 && IsCount(w[1], 1, 1000) ? ""
                                                   : Takes(w, "a number of executions, 1 or more");
}

std::string CheckCamera(const Words& w) {
    const bool numbers = std::all_of(w.begin() + 1, w.end(), IsNumber);
    return w.size() >= 4 && w.size() <= 6 && numbers ? "" : Takes(w, "X Y Z [YAW [FOV]]");
}

std::string CheckProjection(const Words& w) {
    const bool fixed = w.size() == 4 && w[1] == "fixed" && IsNumber(w[2]) && IsNumber(w[3]);
    const bool other = w.size() == 2 && OneOf(w[1], {"camera", "reject"});
    return fixed || other ? "" : Takes(w, "camera, reject or fixed X Y");
}

std::string CheckPed(const Words& w) { return Keywords(w, true); }

std::string CheckVehicle(const Words& w) { return Keywords(w, false); }

std::string CheckPool(const Words& w) {
    const bool slots = w.size() == 3 && w[1] == "slots" && IsCount(w[2], INT32_MIN, INT32_MAX);
    const bool cell = w.size() == 2 && OneOf(w[1], {"on", "off"});
    return slots || cell ? "" : Takes(w, "on, off or slots N");
}

std::string CheckPoolArray(const Words& w) {
    return w.size() == 3 && OneOf(w[1], {"records", "flags"}) && OneOf(w[2], {"null", "on"})
               ? ""
               : Takes(w, "records|flags null|on");
}

std::string CheckClock(const Words& w) {
    return w.size() == 2 && IsWord32(w[1]) ? "" : Takes(w, "a time in ms");
}

std::string CheckClockStep(const Words& w) {
    return w.size() == 2 && IsWord32(w[1]) ? "" : Takes(w, "a time in ms");
}

std::string CheckFrame(const Words& w) {
    return w.size() == 1 || (w.size() == 2 && IsCount(w[1], 1, kMaxFrameCount))
               ? ""
               : Takes(w, "a count of frames, 1 to 100000");
}

std::string CheckWalk(const Words& w) {
    const bool numbers = w.size() == 6 && IsNumber(w[2]) && IsNumber(w[3]) && IsNumber(w[4]);
    return numbers && IsCount(w[5], 1, kMaxFrameCount)
               ? ""
               : Takes(w, "a ped's ID, X Y Z and a count of frames");
}

std::string CheckCooperativeLevel(const Words& w) {
    return w.size() == 2 && OneOf(w[1], {"ok", "lost", "not-reset"})
               ? ""
               : Takes(w, "ok, lost or not-reset");
}

std::string CheckMeasure(const Words& w) { return OneCount(w, "a count of frames, 1 to 100000"); }

struct CommandEntry {
    ScenarioCommand command;
    Check check;
};

const std::vector<CommandEntry>& Entries() {
    using V = ScenarioVerb;
    static const std::vector<CommandEntry> entries = {
        {{V::Size, "size", "W H", "the render target's size, before the first frame"}, CheckSize},
        {{V::BuildWord, "build-word", "0x16197BE9",
          "the word at 0x401000 that tells the game's build"},
         CheckBuildWord},
        {{V::SiteBytes, "site-bytes", "frame|patch B0 B1 B2 B3 B4",
          "overwrites a call site (hex bytes)"},
         CheckSiteBytes},
        {{V::SiteCode, "site-code", "frame|patch plain|cdecl|stdcall",
          "lays out the game's code around a call site: the call alone, or four stack "
          "arguments pushed before it that the caller pops (cdecl) or the routine pops (stdcall)"},
         CheckSiteCode},
        {{V::Nest, "nest", "N",
          "each frame executes the call at 0x53E293 N times, each from inside the routine of "
          "the one before"},
         CheckNest},
        {{V::Locale, "locale", "NAME",
          "sets the C library's locale (msvcrt's, the plug-in's too), e.g. German_Germany.1252"},
         OneWord},
        {{V::Load, "load", "FILE", "LoadLibrary of a file in the game folder"}, OneWord},
        {{V::Unload, "unload", "FILE",
          "FreeLibrary of a file load loaded: the plug-in's own unload in the middle of a game. "
          "Hooks it left on the call sites point into freed code, so lay the sites out again "
          "(site-code) before a frame"},
         OneWord},
        {{V::Fault, "fault", "",
          "crashes the host on purpose (a write to a page that allows no access), for the "
          "tests that show a crash inside a scenario is reported"},
         Nothing},
        {{V::TickCount, "tick-count", "MS",
          "the next load's module finds GetTickCount answering MS from its start-up on (the "
          "seed of its random numbers); the load then logs \"tick-count fixed=MS reads=N\", N "
          "the times it asked"},
         CheckClock},
        {{V::Device, "device", "on|off", "the device cell holds the device, or null"}, OnOrOff},
        {{V::Player, "player", "on|off", "FindPlayerPed finds the player, or nothing"}, OnOrOff},
        {{V::Camera, "camera", "X Y Z [YAW [FOV]]", "metres, degrees"}, CheckCamera},
        {{V::Projection, "projection", "camera|reject|fixed X Y",
          "what the game's world-to-screen routine does: project through the camera "
          "(default), reject every point, or accept every point at (X, Y)"},
         CheckProjection},
        {{V::Ped, "ped", "ID [at X Y Z] [health H] [armour A]",
          "creates or changes a pedestrian (ID \"player\" is the player)"},
         CheckPed},
        {{V::Target, "target", "ID|none", "what the player aims at"}, OneWord},
        {{V::Vehicle, "vehicle", "ID [at X Y Z] [health H]", "creates or changes a vehicle"},
         CheckVehicle},
        {{V::RemoveVehicle, "remove-vehicle", "ID", "empties its pool slot"}, OneWord},
        {{V::PlayerVehicle, "player-vehicle", "ID|none", "the vehicle the player sits in"},
         OneWord},
        {{V::Pool, "pool", "on|off|slots N", "the pool cell, or the slot count it reports"},
         CheckPool},
        {{V::PoolArray, "pool-array", "records|flags null|on",
          "the pool's record or flag array pointer"},
         CheckPoolArray},
        {{V::Clock, "clock", "MS", "sets the game clock"}, CheckClock},
        {{V::ClockStep, "clock-step", "MS", "advance of the clock per frame (default 16)"},
         CheckClockStep},
        {{V::World, "world", "on|off", "draw pedestrians and vehicles, or sky and ground only"},
         OnOrOff},
        {{V::Scenery, "scenery", "on|off",
          "a street with buildings under a graded sky (default off)"},
         OnOrOff},
        {{V::Frame, "frame", "[N]", "renders N frames, each executing the call at 0x53E293"},
         CheckFrame},
        {{V::Walk, "walk", "ID X Y Z N",
          "renders N frames while the ped moves in a straight line to X Y Z, arriving in the "
          "last one"},
         CheckWalk},
        {{V::Save, "save", "NAME", "saves the last frame as NAME (.png added if missing)"},
         OneWord},
        {{V::Record, "record", "on|off",
          "whether later frames write their device calls (failed calls are logged either way)"},
         OnOrOff},
        {{V::HashFrames, "hash-frames", "on|off",
          "whether later frames log \"pixels frame=N hash=H\", H a hash of every pixel of the "
          "frame as presented"},
         OnOrOff},
        {{V::Memory, "memory", "",
          "logs the process's private bytes, as GetProcessMemoryInfo gives them (0 under "
          "Wine) and summed over its committed private regions"},
         Nothing},
        {{V::PatchEvent, "patch-event", "", "executes the call at 0x748CFB"}, Nothing},
        {{V::Sites, "sites", "", "logs both call sites and the patched byte"}, Nothing},
        {{V::CooperativeLevel, "cooperative-level", "ok|lost|not-reset",
          "what TestCooperativeLevel reports"},
         CheckCooperativeLevel},
        {{V::Reset, "reset", "", "resets the device, as after a mode change"}, Nothing},
        {{V::Log, "log", "TEXT", "copies TEXT into the host log"}, AnyWords},
        {{V::Measure, "measure", "N",
          "renders N frames unrecorded and logs the time spent in the hooked call against the "
          "whole frame"},
         CheckMeasure},
    };
    return entries;
}

const CommandEntry* FindEntry(const std::string& name) {
    for (const CommandEntry& entry : Entries()) {
        if (name == entry.command.name) {
            return &entry;
        }
    }
    return nullptr;
}

// What a line adds to what the script is known to do; a reason when the line
// can't do it.
std::string Learn(const ScenarioLine& line, Scenario& scenario) {
    const Words& w = line.words;
    switch (line.verb) {
        case ScenarioVerb::Frame:
            scenario.frames += w.size() == 2 ? std::stoi(w[1]) : 1;
            break;
        case ScenarioVerb::Walk:
            scenario.frames += std::stoi(w[5]);
            break;
        case ScenarioVerb::Measure:
            scenario.frames += std::stoi(w[1]);
            break;
        case ScenarioVerb::Load:
            scenario.loads.push_back(w[1]);
            break;
        case ScenarioVerb::Save:
            if (scenario.frames == 0) {
                return "save: no frame rendered yet";
            }
            scenario.saves.push_back(SavedFrameName(w[1]));
            break;
        default:
            break;
    }
    return "";
}

}  // namespace

const std::vector<ScenarioCommand>& ScenarioCommands() {
    static const std::vector<ScenarioCommand> commands = [] {
        std::vector<ScenarioCommand> all;
        for (const CommandEntry& entry : Entries()) {
            all.push_back(entry.command);
        }
        return all;
    }();
    return commands;
}

const ScenarioCommand* FindScenarioCommand(const std::string& name) {
    for (const ScenarioCommand& command : ScenarioCommands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

std::vector<std::string> ScenarioWords(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool ReadScenario(const std::string& text, const std::string& path, Scenario& scenario,
                  std::string& whyNot) {
    scenario = Scenario{};
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const Words words = ScenarioWords(line);
        if (words.empty()) {
            continue;
        }
        const CommandEntry* entry = FindEntry(words[0]);
        std::string reason =
            entry == nullptr ? "unknown command \"" + words[0] + "\"" : entry->check(words);
        if (reason.empty()) {
            scenario.lines.push_back(ScenarioLine{number, entry->command.verb, words});
            reason = Learn(scenario.lines.back(), scenario);
        }
        if (!reason.empty()) {
            whyNot = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

float ScenarioFloat(const std::string& word) {
    float value = 0.0f;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

bool ScenarioSize(const std::string& width, const std::string& height, int& w, int& h) {
    if (!IsCount(width, 1, kMaxFrameSize) || !IsCount(height, 1, kMaxFrameSize)) {
        return false;
    }
    w = std::stoi(width);
    h = std::stoi(height);
    return true;
}

std::string SavedFrameName(const std::string& name) {
    const bool png = name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    return png ? name : name + ".png";
}

}  // namespace simhost
