#pragma once
// How the checker reads a player's files: only regular files, since a named
// pipe or a device would hang it or feed it without end, and never more than
// a cap; when it can't, the reason in words a report can give.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace check {

// Why path is no regular file the checker may read, as a report says it after
// the file's name ("is a named pipe (FIFO), not a file"); empty when it is
// one. Links are followed, as Windows follows them.
std::string WhyNotARegularFile(const std::filesystem::path& path);

// Reads parts of a file: fills out with size bytes at offset, or returns
// false when the file doesn't hold them all or they can't be read.
struct FileParts {
    std::uint64_t size = 0;  // the file's size
    std::function<bool(std::uint64_t offset, std::size_t size, std::string& out)> read;
};

// A regular file opened for reading in parts; false, with the reason, when
// it is none or can't be opened.
bool OpenFileParts(const std::filesystem::path& path, FileParts& parts, std::string& whyNot);

// bytes held in memory, read in parts; bytes must outlive parts.
FileParts MemoryParts(std::string_view bytes);

// The first size bytes of a regular file, or all of it when it is shorter.
bool ReadFileStart(const std::filesystem::path& path, std::size_t size, std::string& bytes,
                   std::string& whyNot);

// A whole regular file of at most maxBytes; a larger one is refused with its
// size and the cap in the reason, after what, as a report names the file's
// kind ("a settings file").
bool ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes, const char* what,
                   std::string& bytes, std::string& whyNot);

// "300 MB", "16 MB", "2,928 bytes": a size as reports give it.
std::string SizeText(std::uint64_t bytes);

}  // namespace check
