#include "scenario_language.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>

namespace simhost {
namespace {

using Words = std::vector<std::string>;

constexpr int kMaxFrameCount = 100000;  // of one line
constexpr int kMaxFrameSize = 100000;   // on either axis
constexpr int kMaxNestedCalls = 1000;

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
    return ReadsWhole(hex ? word.substr(2) : word, value, hex ? 16 : 10) && value <= UINT32_MAX;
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

// Whether a line has the words its command takes. A check that can say more
// than the command's usage (which word is wrong) puts it in reason.
using Check = bool (*)(const Words&, std::string& reason);

bool Nothing(const Words& w, std::string&) { return w.size() == 1; }

bool OneWord(const Words& w, std::string&) { return w.size() == 2; }

bool AnyWords(const Words&, std::string&) { return true; }

bool OnOrOff(const Words& w, std::string&) { return w.size() == 2 && OneOf(w[1], {"on", "off"}); }

bool Milliseconds(const Words& w, std::string&) { return w.size() == 2 && IsWord32(w[1]); }

bool FrameCount(const Words& w, std::string&) {
    return w.size() == 2 && IsCount(w[1], 1, kMaxFrameCount);
}

// Keyword arguments after an id: "at X Y Z", "health H", "armour A".
bool Keywords(const Words& w, bool armour, std::string& reason) {
    if (w.size() < 2) {
        reason = w[0] + " needs an id";
        return false;
    }
    for (std::size_t i = 2; i < w.size();) {
        const std::size_t numbers = w[i] == "at"                                       ? 3
                                    : w[i] == "health" || (armour && w[i] == "armour") ? 1
                                                                                       : 0;
        if (numbers == 0) {
            reason = "unexpected \"" + w[i] + "\" (expected at X Y Z, health H" +
                     (armour ? ", armour A)" : ")");
            return false;
        }
        for (std::size_t k = 1; k <= numbers; ++k) {
            if (i + k >= w.size() || !IsNumber(w[i + k])) {
                reason = w[i] + " takes " + (numbers == 3 ? "three numbers" : "a number");
                return false;
            }
        }
        i += numbers + 1;
    }
    return true;
}

bool CheckSize(const Words& w, std::string&) {
    int width = 0;
    int height = 0;
    return w.size() == 3 && ScenarioSize(w[1], w[2], width, height);
}

bool CheckSiteBytes(const Words& w, std::string&) {
    return w.size() == 7 && OneOf(w[1], {"frame", "patch"}) &&
           std::all_of(w.begin() + 2, w.end(), IsHexByte);
}

bool CheckSiteCode(const Words& w, std::string&) {
    return w.size() == 3 && OneOf(w[1], {"frame", "patch"}) &&
           OneOf(w[2], {"plain", "cdecl", "stdcall"});
}

bool CheckNest(const Words& w, std::string&) {
    return w.size() == 2 && IsCount(w[1], 1, kMaxNestedCalls);
}

bool CheckCamera(const Words& w, std::string&) {
    return w.size() >= 4 && w.size() <= 6 && std::all_of(w.begin() + 1, w.end(), IsNumber);
}

bool CheckProjection(const Words& w, std::string&) {
    const bool fixed = w.size() == 4 && w[1] == "fixed" && IsNumber(w[2]) && IsNumber(w[3]);
    return fixed || (w.size() == 2 && OneOf(w[1], {"camera", "reject"}));
}

bool CheckPed(const Words& w, std::string& reason) { return Keywords(w, true, reason); }

bool CheckVehicle(const Words& w, std::string& reason) { return Keywords(w, false, reason); }

bool CheckPool(const Words& w, std::string&) {
    const bool slots = w.size() == 3 && w[1] == "slots" && IsCount(w[2], INT32_MIN, INT32_MAX);
    return slots || (w.size() == 2 && OneOf(w[1], {"on", "off"}));
}

bool CheckPoolArray(const Words& w, std::string&) {
    return w.size() == 3 && OneOf(w[1], {"records", "flags"}) && OneOf(w[2], {"null", "on"});
}

bool CheckBuildWord(const Words& w, std::string&) { return w.size() == 2 && IsWord32(w[1]); }

bool CheckFrame(const Words& w, std::string& reason) {
    return w.size() == 1 || FrameCount(w, reason);
}

bool CheckWalk(const Words& w, std::string&) {
    return w.size() == 6 && IsNumber(w[2]) && IsNumber(w[3]) && IsNumber(w[4]) &&
           IsCount(w[5], 1, kMaxFrameCount);
}

bool CheckCooperativeLevel(const Words& w, std::string&) {
    return w.size() == 2 && OneOf(w[1], {"ok", "lost", "not-reset"});
}

// "WORD from LOW to HIGH", for a command's error: the bounds its check holds.
std::string Bounds(const char* word, long long low, long long high) {
    return std::string(word) + " from " + std::to_string(low) + " to " + std::to_string(high);
}

// The same for a word IsWord32 reads.
std::string Word32Bounds(const char* word) {
    return Bounds(word, 0, UINT32_MAX) + " (or in hex, after 0x)";
}

struct CommandEntry {
    ScenarioCommand command;
    Check check;
    std::string bounds;  // of the usage's numbers, where the check bounds them
};

// Every command, in the order the language is described. The comment above
// each says what it does; its usage is what a line that doesn't fit is told.
const std::vector<CommandEntry>& Entries() {
    static const std::vector<CommandEntry> entries = [] {
        using V = ScenarioVerb;
        const std::string frames = Bounds("N", 1, kMaxFrameCount);
        const std::string ms = Word32Bounds("MS");
        return std::vector<CommandEntry>{
            // The render target's size, before the first frame.
            {{V::Size, "size", "W H"}, CheckSize, Bounds("W and H", 1, kMaxFrameSize)},
            // The word at 0x401000 that tells the game's build, e.g. 0x16197BE9.
            {{V::BuildWord, "build-word", "WORD"}, CheckBuildWord, Word32Bounds("WORD")},
            // Overwrites a call site with five bytes.
            {{V::SiteBytes, "site-bytes", "frame|patch B0 B1 B2 B3 B4"},
             CheckSiteBytes,
             "each B a byte in hex"},
            // Lays out the game's code around a call site: the call alone, or four
            // stack arguments pushed before it that the caller pops (cdecl) or the
            // routine pops (stdcall).
            {{V::SiteCode, "site-code", "frame|patch plain|cdecl|stdcall"}, CheckSiteCode, ""},
            // Each frame executes the call at 0x53E293 N times, each from inside the
            // routine of the one before.
            {{V::Nest, "nest", "N"}, CheckNest, Bounds("N", 1, kMaxNestedCalls)},
            // Sets the C library's locale (msvcrt's, the plug-in's too), e.g.
            // German_Germany.1252.
            {{V::Locale, "locale", "NAME"}, OneWord, ""},
            // LoadLibrary of a file in the game folder.
            {{V::Load, "load", "FILE"}, OneWord, ""},
            // FreeLibrary of a file load loaded: the plug-in's own unload in the
            // middle of a game. Hooks it left on the call sites point into freed
            // code, so lay the sites out again (site-code) before a frame.
            {{V::Unload, "unload", "FILE"}, OneWord, ""},
            // Crashes the host on purpose (a write to a page that allows no
            // access), for the tests that show a crash inside a scenario is reported.
            {{V::Fault, "fault", ""}, Nothing, ""},
            // The next load's module finds GetTickCount answering MS from its
            // start-up on (the seed of its random numbers); the load then logs
            // "tick-count fixed=MS reads=N", N the times it asked.
            {{V::TickCount, "tick-count", "MS"}, Milliseconds, ms},
            // The device cell holds the device, or null.
            {{V::Device, "device", "on|off"}, OnOrOff, ""},
            // FindPlayerPed finds the player, or nothing.
            {{V::Player, "player", "on|off"}, OnOrOff, ""},
            // Metres, degrees.
            {{V::Camera, "camera", "X Y Z [YAW [FOV]]"}, CheckCamera, ""},
            // What the game's world-to-screen routine does: project through the
            // camera (default), reject every point, or accept every point at (X, Y).
            {{V::Projection, "projection", "camera|reject|fixed X Y"}, CheckProjection, ""},
            // Creates or changes a pedestrian (ID "player" is the player).
            {{V::Ped, "ped", "ID [at X Y Z] [health H] [armour A]"}, CheckPed, ""},
            // What the player aims at.
            {{V::Target, "target", "ID|none"}, OneWord, ""},
            // Creates or changes a vehicle.
            {{V::Vehicle, "vehicle", "ID [at X Y Z] [health H]"}, CheckVehicle, ""},
            // Empties its pool slot.
            {{V::RemoveVehicle, "remove-vehicle", "ID"}, OneWord, ""},
            // The vehicle the player sits in.
            {{V::PlayerVehicle, "player-vehicle", "ID|none"}, OneWord, ""},
            // The pool cell, or the slot count it reports.
            {{V::Pool, "pool", "on|off|slots N"}, CheckPool, Bounds("N", INT32_MIN, INT32_MAX)},
            // The pool's record or flag array pointer.
            {{V::PoolArray, "pool-array", "records|flags null|on"}, CheckPoolArray, ""},
            // Sets the game clock.
            {{V::Clock, "clock", "MS"}, Milliseconds, ms},
            // Advance of the clock per frame (default 16).
            {{V::ClockStep, "clock-step", "MS"}, Milliseconds, ms},
            // Draw pedestrians and vehicles, or sky and ground only.
            {{V::World, "world", "on|off"}, OnOrOff, ""},
            // A street with buildings under a graded sky (default off).
            {{V::Scenery, "scenery", "on|off"}, OnOrOff, ""},
            // Renders N frames, each executing the call at 0x53E293.
            {{V::Frame, "frame", "[N]"}, CheckFrame, frames},
            // Renders N frames while the ped moves in a straight line to X Y Z,
            // arriving in the last one.
            {{V::Walk, "walk", "ID X Y Z N"}, CheckWalk, frames},
            // Saves the last frame as NAME (.png added if missing).
            {{V::Save, "save", "NAME"}, OneWord, ""},
            // Whether later frames write their device calls (failed calls are
            // logged either way).
            {{V::Record, "record", "on|off"}, OnOrOff, ""},
            // Whether later frames log "pixels frame=N hash=H", H a hash of every
            // pixel of the frame as presented.
            {{V::HashFrames, "hash-frames", "on|off"}, OnOrOff, ""},
            // Logs the process's private bytes, as GetProcessMemoryInfo gives them
            // (0 under Wine) and summed over its committed private regions.
            {{V::Memory, "memory", ""}, Nothing, ""},
            // Executes the call at 0x748CFB.
            {{V::PatchEvent, "patch-event", ""}, Nothing, ""},
            // Logs both call sites and the patched byte.
            {{V::Sites, "sites", ""}, Nothing, ""},
            // What TestCooperativeLevel reports.
            {{V::CooperativeLevel, "cooperative-level", "ok|lost|not-reset"},
             CheckCooperativeLevel,
             ""},
            // Resets the device, as after a mode change.
            {{V::Reset, "reset", ""}, Nothing, ""},
            // Copies TEXT into the host log.
            {{V::Log, "log", "TEXT"}, AnyWords, ""},
            // Renders N frames unrecorded and logs the time spent in the hooked
            // call against the whole frame.
            {{V::Measure, "measure", "N"}, FrameCount, frames},
        };
    }();
    return entries;
}

// What a line that doesn't fit its command is told: the command's usage, and
// the bounds of its numbers.
std::string Takes(const CommandEntry& entry) {
    const ScenarioCommand& command = entry.command;
    const std::string usage = *command.usage == '\0' ? "nothing more" : command.usage;
    return std::string(command.name) + " takes " + usage +
           (entry.bounds.empty() ? "" : ", " + entry.bounds);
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
        std::string reason;
        if (entry == nullptr) {
            reason = "unknown command \"" + words[0] + "\"";
        } else if (!entry->check(words, reason)) {
            reason = reason.empty() ? Takes(*entry) : reason;
        } else {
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
