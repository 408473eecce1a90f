#include "check/settings_bytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/settings_edit.h"
#include "platform/os.h"

namespace check {
namespace {

#ifdef _WIN32
// In the game the plug-in reads through the C library's text mode; here the
// same library does the same, so the checker reads what the plug-in reads.
bool ReadAsThePluginDoes(const std::string& path, std::string& text) {
    lumora::TextFile* file = lumora::OpenTextFile(path);
    if (file == nullptr) {
        return false;
    }
    char block[4096];
    text.clear();
    while (const std::size_t got = lumora::ReadTextFile(file, block, sizeof block)) {
        text.append(block, got);
    }
    lumora::CloseTextFile(file);
    return true;
}
#else
bool ReadAsThePluginDoes(const std::string&, std::string&) { return false; }
#endif

}  // namespace

bool ReadSettingsFile(const std::string& path, SettingsBytes& bytes, std::string& whyNot) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        whyNot = "no such file";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        whyNot = "is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        whyNot = std::string("can't be opened: ") + std::strerror(errno);
        return false;
    }
    try {
        bytes.raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {  // bad_alloc, length_error
        whyNot = "is too large to read";
        return false;
    }
    if (in.bad()) {
        whyNot = "can't be read";
        return false;
    }
    const std::size_t end = tools::ReadEnd(bytes.raw);
    bytes.endOfFile = end == bytes.raw.size() ? std::nullopt : std::optional<std::size_t>(end);
    if (!ReadAsThePluginDoes(path, bytes.text)) {
        bytes.text = tools::AsWindowsTextMode(bytes.raw);
    }
    return true;
}

}  // namespace check
