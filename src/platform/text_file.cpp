// The settings file through the C library's streams, on every platform.
#include "platform/os.h"

#include <cstdio>

namespace lumora {
namespace {

// Text mode spelled out with 't': another module of the game's process may
// have made binary msvcrt's default for streams opened without it. glibc
// ignores the letter.
constexpr const char* kReadTextMode = "rt";
constexpr const char* kWriteTextMode = "wt";

std::FILE* Stream(TextFile* file) { return reinterpret_cast<std::FILE*>(file); }

}  // namespace

TextFile* OpenTextFile(const std::string& path) {
    return reinterpret_cast<TextFile*>(std::fopen(path.c_str(), kReadTextMode));
}

std::size_t ReadTextFile(TextFile* file, char* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, Stream(file));
}

void CloseTextFile(TextFile* file) { std::fclose(Stream(file)); }

bool WriteTextFile(const std::string& path, std::string_view text) {
    std::FILE* out = std::fopen(path.c_str(), kWriteTextMode);
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace lumora
