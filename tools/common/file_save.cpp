/*
 * Puts new text in place of a file through a second file and a rename. The first part wraps the
 * system's calls in one set of functions for Windows and for POSIX, so the saving code below them
 * has no system branches. SaveFileText writes and flushes the new file, then the backup, and only
 * then renames; a failure before or at the rename removes what was created. The wrappers report
 * failure by their result and leave the cause in the system's last-error value, so LastError has
 * to be called before anything else can change it.
 */
#include "common/file_save.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tools {
namespace {

namespace fs = std::filesystem;

// How often a numbered name (NAME.bak7) is tried before giving up.
constexpr int kMaxNumberedNames = 1000;

// --- The system's files ------------------------------------------------------

#ifdef _WIN32
using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;

std::string LastError() {
    char* text = nullptr;
    const DWORD error = GetLastError();
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text != nullptr ? text : "error " + std::to_string(error);
    LocalFree(text);
    // System messages end in a full stop and a line end: "Access is denied.\r\n" becomes "Access
    // is denied", which fits inside a one-line reason.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

bool IsReadOnly(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing file would
    // count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Nothing, with exists set, when a file of that name is there already.
Handle CreateNew(const fs::path& path, const fs::path&, bool& exists) {
    const Handle file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    exists = file == kNoHandle &&
             (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS);
    return file;
}

bool WriteAndFlush(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        // At most 1 MiB a call keeps the size within a DWORD; 2.5 MiB takes three calls when each
        // is written whole.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(file) != 0;
}

bool Close(Handle file) { return CloseHandle(file) != 0; }

bool Replace(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void Remove(const fs::path& path) { DeleteFileW(path.c_str()); }

void FlushFolder(const fs::path&) {}  // MOVEFILE_WRITE_THROUGH did it
#else
using Handle = int;
const Handle kNoHandle = -1;

std::string LastError() { return std::strerror(errno); }

// Read-only for everyone, as a player marks it; the super-user may write
// such a file, but a tool shouldn't.
bool IsReadOnly(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The new file gets the permissions of like, when like exists.
Handle CreateNew(const fs::path& path, const fs::path& like, bool& exists) {
    struct stat info {};
    const mode_t mode = stat(like.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0666;
    // O_EXCL makes the test for the name and the creation one step, so a file another program has
    // just made is never opened or cut short.
    const Handle file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    exists = file == kNoHandle && errno == EEXIST;
    return file;
}

bool WriteAndFlush(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        // A signal can interrupt the call before any byte is written; the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A write of 0 bytes sets no errno, so one is set here for LastError to describe.
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return fsync(file) == 0;
}

bool Close(Handle file) { return close(file) == 0; }

bool Replace(const fs::path& from, const fs::path& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void Remove(const fs::path& path) { unlink(path.c_str()); }

// So the rename itself survives a power cut.
void FlushFolder(const fs::path& folder) {
    // A bare file name such as "a.ini" has an empty parent path, which stands for the current
    // folder.
    const int handle = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
        fsync(handle);
        close(handle);
    }
}
#endif

// --- Saving ------------------------------------------------------------------

fs::path Numbered(const fs::path& path, const char* suffix, int number) {
    fs::path numbered = path;
    numbered += suffix;
    // Number 1 gets no digits: "a.ini" gives "a.ini.bak", then "a.ini.bak2".
    if (number > 1) {
        numbered += std::to_string(number);
    }
    return numbered;
}

// Writes bytes to a new file named path + suffix (numbered when taken), and
// returns its name; nothing, with the reason, when that fails, and then no
// such file is left.
std::optional<fs::path> WriteNewFile(const fs::path& path, const char* suffix,
                                     std::string_view bytes, const char* what,
                                     std::string& whyNot) {
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        const fs::path name = Numbered(path, suffix, number);
        bool exists = false;
        const Handle file = CreateNew(name, path, exists);
        if (file == kNoHandle) {
            if (exists) {
                // Only a taken name moves on to the next number; any other failure would be likely
                // to repeat, so it ends the search.
                continue;
            }
            whyNot = std::string("can't create ") + what + " in its folder: " + LastError();
            return std::nullopt;
        }
        const bool written = WriteAndFlush(file, bytes);
        // Kept before Close, which can replace the error of the failed write.
        const std::string writeError = written ? "" : LastError();
        // Close stands first so that it runs even after a failed write. Its own failure counts
        // too, because a system may report a late write error only there.
        if (!Close(file) || !written) {
            whyNot = std::string("writing ") + what +
                     " failed: " + (written ? LastError() : writeError) + "; the file is as it was";
            Remove(name);
            return std::nullopt;
        }
        return name;
    }
    whyNot = std::string("can't name ") + what + ": " + Numbered(path, suffix, 1).string() +
             " to " + std::to_string(kMaxNumberedNames) + " are all taken";
    return std::nullopt;
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

fs::path NextBackupPath(const fs::path& path) {
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        const fs::path name = Numbered(path, ".bak", number);
        std::error_code error;
        // The link itself is looked at, not its target, so a link that leads nowhere still counts
        // as a taken name.
        if (!fs::exists(fs::symlink_status(name, error))) {
            return name;
        }
    }
    // An empty path means that all the numbered names are taken.
    return {};
}

bool SaveFileText(const fs::path& path, std::string_view text, SavedFile& saved,
                  std::string& whyNot, Backup backupMode) {
    saved = SavedFile{};
    std::error_code error;
    const bool exists = fs::exists(path, error);
    std::string original;
    if (exists) {
        if (fs::is_directory(path, error)) {
            whyNot = "is a folder, not a file";
            return false;
        }
        if (!ReadWhole(path, original)) {
            whyNot = "can't be read, so no backup can be made";
            return false;
        }
        // This comes before the read-only test, so saving the same text to a read-only file
        // succeeds.
        if (original == text) {
            return true;
        }
        // A POSIX rename asks for write permission on the folder, not on the file, so it would
        // replace a read-only file without this test.
        if (IsReadOnly(path)) {
            whyNot = "the file is read-only";
            return false;
        }
    }
    const std::optional<fs::path> written = WriteNewFile(path, ".new", text, "a new file", whyNot);
    if (!written) {
        return false;
    }
    std::optional<fs::path> backup;
    if (exists && backupMode == Backup::Make) {
        // Written from the bytes read above, so the backup holds exactly what was compared with
        // the new text.
        backup = WriteNewFile(path, ".bak", original, "the backup", whyNot);
        if (!backup) {
            Remove(*written);
            return false;
        }
    }
    if (!Replace(*written, path)) {
        // The reason is built before the removals, which could overwrite the system's error.
        whyNot = "can't replace the file: " + LastError() + "; it is as it was";
        Remove(*written);
        if (backup) {
            Remove(*backup);
        }
        return false;
    }
    FlushFolder(path.parent_path());
    saved.changed = true;
    // Also empty when the caller asked for Backup::None.
    saved.backup = backup.value_or(fs::path());
    return true;
}

}  // namespace tools
