#pragma once
// The game folder as the plug-in meets it: the game's executable and its
// build, the ASI loader that loads plug-ins, each copy of the plug-in where
// loaders look, the settings file each copy really reads, and the DLLs each
// needs. Everything is only read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/game_system.h"
#include "check/report.h"

namespace check {

// What the checker finds in a game folder: about a file or a folder as a
// whole, with what to do.
struct GameFinding {
    const CheckKind* kind = nullptr;  // one of kGameCheckKinds
    std::string file;                 // as reports show it (ShownPath)
    std::string message;
    std::string note;  // what to do; may be empty
};

struct GameQuery {
    std::filesystem::path folder;
    // A settings file the player named, which the check says whether any
    // copy reads.
    std::optional<std::filesystem::path> settingsFile;
};

enum class BuildVerdict {
    Accepted,  // one of the words the plug-in hooks into
    Other,     // another word: the plug-in places no hook
    Unknown,   // the file doesn't tell
};

struct Executable {
    std::filesystem::path path;  // empty: no game executable here
    BuildVerdict verdict = BuildVerdict::Unknown;
    std::uint32_t word = 0;  // at the plug-in's build address, when told
    std::string whyUnknown;
};

// What a file the checker takes for the plug-in, or that bears its name, is.
enum class CopyState {
    Lumora,        // its version resource says so
    Unidentified,  // named as the plug-in, a DLL without a version resource
    Damaged,       // cut short or broken: Windows won't load it
    NotADll,       // named as the plug-in, but no Windows DLL
    OtherDll,      // named as the plug-in, but another program's DLL
    Unreadable,    // named as the plug-in, but it can't be read
};

struct PluginCopy {
    std::filesystem::path path;
    CopyState state = CopyState::Lumora;
    std::string detail;   // what the file is or why, for the states but Lumora
    std::string version;  // its file version; empty when it has none
    // Whether a loader loads it: a whole copy whose name ends in .asi, in a
    // folder the loader reads (whyNotLoaded says otherwise).
    bool loaded = true;
    std::string whyNotLoaded;
    // The settings file it reads: beside it, or the copy Windows keeps in
    // VirtualStore in its place.
    std::filesystem::path settings;
    bool settingsExist = false;
    std::vector<std::string> imports;
    std::vector<DllLookup> lookups;  // one per import
};

// The ASI loader found, and the folders it loads plug-ins from when its own
// documentation says.
struct AsiLoader {
    std::string dll;   // its file's name; empty when none is found
    std::string name;  // "Ultimate ASI Loader"; empty when it isn't one lumora-check knows
    std::vector<std::string> folders;  // "" for the game folder, then subfolders
    std::string whyUnknown;            // when it can't be told whether the DLL is a loader
};

struct GameReport {
    std::filesystem::path folder;  // absolute
    Executable executable;
    AsiLoader loader;
    std::vector<PluginCopy> copies;     // in the order of the folders loaders read
    std::vector<GameFinding> findings;  // in the order of the checks
    std::vector<Report> settings;       // a report for each settings file read
};

// Whether folder holds the game's executable, gta_sa.exe.
bool HoldsGameExecutable(const std::filesystem::path& folder);

// False, with a one-line reason, when the folder can't be examined at all.
bool ExamineGame(const GameQuery& query, GameReport& report, std::string& whyNot);

// The findings in the folder and in each settings file read.
Tally TallyOf(const GameReport& report);

// 0 when the plug-in should show as meant, 1 when an error or a warning
// asks the player to act.
int GameExitStatus(const GameReport& report);

// A file's name as reports show it, in UTF-8.
std::string FileNameOf(const std::filesystem::path& path);

// Whether path names gta_sa.exe, whatever the letter case, as on Windows.
bool IsGameExecutableName(const std::filesystem::path& path);

// path as reports show it: relative to the game folder when inside it.
std::string ShownPath(const GameReport& report, const std::filesystem::path& path);

// The word the plug-in tests to tell the game's build, and its address, as
// reports write them: "0x53EC8B55", "0x401000".
std::string BuildWordText(std::uint32_t word);
std::string BuildAddressText();

// What the checker recognises the plug-in by, whatever the file's name: the
// original file name its version resource gives.
inline constexpr const char* kPluginOriginalName = "Lumora.asi";

}  // namespace check
