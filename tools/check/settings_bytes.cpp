/*
 * Loads a settings file twice over: as raw bytes, and as the text the C library's text mode makes
 * of them. The size-capped read of the raw bytes comes first and decides whether there is a result
 * at all. On Windows the library then reads the file again for the text, and elsewhere that text
 * is worked out from the raw bytes, as it also is for text held in memory.
 */
#include "check/settings_bytes.h"

#include <exception>

#include "check/file_read.h"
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
    try {
        if (!ReadWholeFile(path, kMaxSettingsBytes, "a settings file", bytes.raw, whyNot)) {
            whyNot = whyNot == "is not there" ? "no such file" : whyNot;
            return false;
        }
    } catch (const std::exception&) {  // bad_alloc, length_error
        whyNot = "is too large to read";
        return false;
    }
    std::string asRead;
    const bool readAsThePlugin = ReadAsThePluginDoes(path, asRead);
    // This call replaces the whole struct, so the library's text has to be moved in after it. If
    // the second read fails, the text worked out from raw stays.
    bytes = BytesOfText(std::move(bytes.raw));
    if (readAsThePlugin) {
        bytes.text = std::move(asRead);
    }
    return true;
}

SettingsBytes BytesOfText(std::string raw) {
    SettingsBytes bytes;
    bytes.raw = std::move(raw);
    const std::size_t end = tools::ReadEnd(bytes.raw);
    bytes.endOfFile = end == bytes.raw.size() ? std::nullopt : std::optional<std::size_t>(end);
    bytes.text = tools::AsWindowsTextMode(bytes.raw);
    return bytes;
}

}  // namespace check
