/*
 * Reads and writes files as whole byte strings, and detects saves by polling a file's stamp.
 * WatchFile takes the first stamp; the caller then passes the same SaveWatch to SaveSettled again
 * and again, which moves a new stamp from changing to seen once it has held still.
 */
#include "preview/player_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace preview {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Buffered bytes may reach the file only on close, so a full disk may show only after it.
    out.close();
    return !out.fail();
}

bool ReadSettingsText(const std::string& path, bool named, SettingsText& settings,
                      std::string& whyNot) {
    // Reset first: a failed read can leave the string as it was, and a reused struct would keep
    // old text.
    settings = SettingsText{};
    settings.present = ReadWholeFile(path, settings.text);
    if (!settings.present && named) {
        whyNot = "can't read the settings file " + path;
        return false;
    }
    return true;
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
#ifdef _WIN32
    // std::filesystem's write times are whole seconds here (from _wstat64);
    // the system's own are in 100 ns ticks.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(std::filesystem::path(path).c_str(), GetFileExInfoStandard, &data)) {
        return stamp;
    }
    stamp.exists = true;
    stamp.written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    stamp.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) {
        return stamp;
    }
    stamp.exists = true;
    stamp.written =
        std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The file can vanish between the two queries; its size then counts as 0.
    stamp.size = error ? 0 : size;
#endif
    return stamp;
}

SaveWatch WatchFile(const std::string& path) {
    SaveWatch watch;
    watch.path = path;
    watch.seen = StampOf(path);
    return watch;
}

bool SaveSettled(SaveWatch& watch, std::chrono::steady_clock::time_point now) {
    const FileStamp stamp = StampOf(watch.path);
    // Also ends a change that went back to the stamp last reported.
    if (stamp == watch.seen) {
        watch.settling = false;
        return false;
    }
    // Each new stamp restarts the clock: changes seen at 0 and 200 ms are reported by the first
    // call from 500 ms on. A deletion is a change too.
    if (!watch.settling || !(stamp == watch.changing)) {
        watch.settling = true;
        watch.changing = stamp;
        watch.changedAt = now;
        return false;
    }
    if (now - watch.changedAt < kSettleTime) {
        return false;
    }
    watch.seen = stamp;
    watch.settling = false;
    return true;
}

}  // namespace preview
