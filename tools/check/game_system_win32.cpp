// The game check's system services on Windows.
#include "check/game_system.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace check {
namespace {

std::string ErrorText(DWORD error) {
    switch (error) {
        case ERROR_BAD_EXE_FORMAT:
            return "it is not a 32-bit DLL";
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        default:
            return "Windows error " + std::to_string(error);
    }
}

std::filesystem::path SystemFolder(UINT (*get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    const UINT length = get(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::filesystem::path(buffer)
                                           : std::filesystem::path();
}

UINT WindowsFolder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT System32Folder(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

}  // namespace

Writable CanCreateFilesIn(const std::filesystem::path& folder) {
    // Asked of the folder's access list for our own token, so that nothing
    // is written to find out. A read-only attribute doesn't stop Windows
    // from creating files in a folder; only the list does.
    const SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(folder.c_str(), wanted, nullptr, 0, &needed);
    if (needed == 0) {
        return Writable::Unknown;
    }
    std::vector<unsigned char> descriptor(needed);
    HANDLE process = nullptr;
    HANDLE token = nullptr;
    Writable answer = Writable::Unknown;
    if (GetFileSecurityW(folder.c_str(), wanted, descriptor.data(), needed, &needed) &&
        OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process) &&
        DuplicateToken(process, SecurityImpersonation, &token)) {
        GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                   FILE_ALL_ACCESS};
        DWORD access = FILE_ADD_FILE;
        MapGenericMask(&access, &mapping);
        PRIVILEGE_SET privileges;
        DWORD privilegesSize = sizeof privileges;
        DWORD granted = 0;
        BOOL allowed = FALSE;
        if (AccessCheck(descriptor.data(), token, access, &mapping, &privileges, &privilegesSize,
                        &granted, &allowed)) {
            answer = allowed ? Writable::Yes : Writable::No;
        }
    }
    if (token != nullptr) {
        CloseHandle(token);
    }
    if (process != nullptr) {
        CloseHandle(process);
    }
    return answer;
}

DllLookup LookUpDllAsTheGame(const std::filesystem::path& gameFolder, const std::string& dll) {
    const std::filesystem::path name(dll);
    const struct {
        std::filesystem::path folder;
        const char* where;
    } places[] = {
        {gameFolder, "the game folder"},
        {SystemFolder(&System32Folder), "the system folder"},
        {SystemFolder(&WindowsFolder), "the Windows folder"},
    };
    for (const auto& place : places) {
        if (place.folder.empty()) {
            continue;
        }
        const std::filesystem::path file = place.folder / name;
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            continue;
        }
        // Mapped as an image without its imports bound or its entry point
        // called: none of its code runs.
        const HMODULE module = LoadLibraryExW(file.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (module == nullptr) {
            const DWORD error = GetLastError();
            // A file that Windows won't take for the DLL (Wine's stand-in for
            // a DLL switched off, for one) is as good as none.
            if (error == ERROR_MOD_NOT_FOUND) {
                continue;
            }
            return DllLookup{DllState::CantLoad, place.where, ErrorText(error)};
        }
        FreeLibrary(module);
        return DllLookup{DllState::Loads, place.where, ""};
    }
    // Windows may have it without a file of that name in those folders.
    if (const HMODULE module = LoadLibraryExW(
            name.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        FreeLibrary(module);
        return DllLookup{DllState::Loads, "the system folder", ""};
    }
    return DllLookup{DllState::Missing, "", ""};
}

std::optional<std::filesystem::path> FolderFromEnvironment(const char* name) {
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr || *value == L'\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

}  // namespace check
