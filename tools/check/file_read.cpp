/*
 * Opens and reads files for the checker, and puts each refusal into words that follow the file's
 * name in a sentence. The file's type is settled before anything is opened; then the size is taken
 * and a bounds-checked reader is handed out through FileParts. Reading a file's start or the whole
 * of it builds on that reader, and bytes in memory can stand behind the same interface. On failure
 * the functions return false, and those that open a path leave the reason in whyNot.
 */
#include "check/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace check {
namespace {

namespace fs = std::filesystem;

// The system's words for an error, as part of a sentence: "permission denied".
std::string ErrorWords(const std::error_code& error) {
    std::string words = error.message();
    // Lowers the first letter, as the words land inside a sentence, but leaves a start of two
    // capitals alone, since that is likely an abbreviation.
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z' &&
        (words.size() == 1 || !(words[1] >= 'A' && words[1] <= 'Z'))) {
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
    return words;
}

std::string CantOpen() {
    return "can't be read (" + ErrorWords(std::error_code(errno, std::generic_category())) + ")";
}

std::string WithThousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the digits still to come make whole groups of three: in 2928 that
        // is before the 9. The test on i keeps one from leading a number like 300.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1u << 20;
    // From 10 MB up, whole megabytes rounded down; below that, the exact count. So 10,485,759 is
    // given in bytes and one more byte makes it "10 MB".
    if (bytes >= 10 * kMegabyte) {
        return WithThousands(bytes / kMegabyte) + " MB";
    }
    return WithThousands(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string WhyNotARegularFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing file isn't treated as an error here, because the switch below has to tell it from
    // a broken link.
    if (error && error != std::errc::no_such_file_or_directory) {
        if (error == std::errc::too_many_symbolic_link_levels) {
            return "is a link that leads back to itself (a loop of links)";
        }
        return "can't be read (" + ErrorWords(error) + ")";
    }
    switch (status.type()) {
        case fs::file_type::regular:
            return "";
        case fs::file_type::not_found: {
            // status followed the link and found nothing; symlink_status looks at the link itself.
            const fs::file_status link = fs::symlink_status(path, error);
            return fs::is_symlink(link) ? "is a link to something that isn't there"
                                        : "is not there";
        }
        case fs::file_type::directory:
            return "is a folder, not a file";
        case fs::file_type::fifo:
            return "is a named pipe (FIFO), not a file";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is a device, not a file";
        case fs::file_type::socket:
            return "is a socket, not a file";
        default:
            return "is not a file";
    }
}

bool OpenFileParts(const fs::path& path, FileParts& parts, std::string& whyNot) {
    whyNot = WhyNotARegularFile(path);
    if (!whyNot.empty()) {
        return false;
    }
    // std::function needs a copyable callable and a stream can't be copied, so the reader shares
    // it. The file stays open while any copy of the reader lives. Binary mode keeps offsets equal
    // to byte positions.
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!*in || error) {
        whyNot = *in ? "can't be read (" + ErrorWords(error) + ")" : CantOpen();
        return false;
    }
    parts.size = size;
    parts.read = [in, size](std::uint64_t offset, std::size_t count, std::string& out) {
        // Subtracts instead of adding, since offset + count could overflow. With size 100, offset
        // 90 and count 20, 20 > 10 refuses.
        if (offset > size || count > size - offset) {
            return false;
        }
        out.resize(count);
        // A failed earlier read leaves its error flags set, which would make this one fail too.
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in->read(out.data(), static_cast<std::streamsize>(count)));
    };
    return true;
}

FileParts MemoryParts(std::string_view bytes) {
    FileParts parts;
    parts.size = bytes.size();
    // The same test as for files; without it substr would throw past the end or quietly return
    // less than asked.
    parts.read = [bytes](std::uint64_t offset, std::size_t count, std::string& out) {
        if (offset > bytes.size() || count > bytes.size() - offset) {
            return false;
        }
        out.assign(bytes.substr(offset, count));
        return true;
    };
    return parts;
}

bool ReadFileStart(const fs::path& path, std::size_t size, std::string& bytes,
                   std::string& whyNot) {
    FileParts parts;
    if (!OpenFileParts(path, parts, whyNot)) {
        return false;
    }
    // The minimum is taken in 64 bits and is no larger than size, so the cast loses nothing.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, parts.size));
    if (!parts.read(0, count, bytes)) {
        whyNot = "can't be read";
        return false;
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::uint64_t maxBytes, const char* what,
                   std::string& bytes, std::string& whyNot) {
    FileParts parts;
    if (!OpenFileParts(path, parts, whyNot)) {
        return false;
    }
    // Checked before reading, so a huge file never costs its size in memory. Exactly maxBytes is
    // still accepted.
    if (parts.size > maxBytes) {
        whyNot = "is " + SizeText(parts.size) + ", more than lumora-check reads of " + what + " (" +
                 SizeText(maxBytes) + ")";
        return false;
    }
    if (!parts.read(0, static_cast<std::size_t>(parts.size), bytes)) {
        whyNot = "can't be read";
        return false;
    }
    return true;
}

}  // namespace check
