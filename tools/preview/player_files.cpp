#include "preview/player_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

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

bool ReadSettingsText(const std::string& path, bool named, SettingsText& settings,
                      std::string& whyNot) {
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
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) {
        return stamp;
    }
    stamp.exists = true;
    stamp.written = written;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    stamp.size = error ? 0 : size;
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
    if (stamp == watch.seen) {
        watch.settling = false;
        return false;
    }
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
