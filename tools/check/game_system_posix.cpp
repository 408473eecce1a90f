// The game check's system services outside Windows, where the game runs
// under Wine or Proton: a folder's write permission is the user's own, and
// which DLLs Windows would find can't be told.
#include "check/game_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace check {

Writable CanCreateFilesIn(const std::filesystem::path& folder) {
    // Creating a file needs write and search permission on the folder.
    if (access(folder.c_str(), W_OK | X_OK) == 0) {
        return Writable::Yes;
    }
    return errno == EACCES || errno == EROFS ? Writable::No : Writable::Unknown;
}

DllLookup LookUpDllAsTheGame(const std::filesystem::path&, const std::string&) {
    return DllLookup{};
}

std::optional<std::filesystem::path> FolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

}  // namespace check
