#pragma once
// What the game check asks of the system it runs on: whether a folder can be
// written, whether the game could load a DLL, and folders named by the
// environment. Windows answers with its own services (game_system_win32);
// elsewhere (game_system_posix) what can't be told from there is said so.
// None of them writes anything or runs code of the files it looks at.
#include <filesystem>
#include <optional>
#include <string>

namespace check {

enum class Writable { Yes, No, Unknown };

// Whether the user running the checker may create files in folder.
Writable CanCreateFilesIn(const std::filesystem::path& folder);

enum class DllState {
    Loads,       // a 32-bit process finds it and can load it
    CantLoad,    // it is found, but loading it fails (why says how)
    Missing,     // not found where the game looks
    NotChecked,  // this system can't tell
};

struct DllLookup {
    DllState state = DllState::NotChecked;
    std::string where;  // "the game folder", "the system folder": where it was found
    std::string why;    // CantLoad: the system's reason
};

// Whether the game, a 32-bit program in gameFolder, could load dll: looked
// for in the game folder first, then in the system folders, as Windows looks
// for the DLLs a program imports; mapped without running its code.
DllLookup LookUpDllAsTheGame(const std::filesystem::path& gameFolder, const std::string& dll);

// The folder an environment variable names (LOCALAPPDATA, ProgramFiles, ...),
// when it is set and not empty.
std::optional<std::filesystem::path> FolderFromEnvironment(const char* name);

}  // namespace check
