/*
 * Turns expected reports and folders into strings that tests can compare. An expected report is
 * read into its lines and exit status, and those lines are then looked for, in order, in what a
 * program printed. A folder becomes a map from relative path to permissions and content, so that
 * snapshots taken before and after a run can be compared with ==. The functions share no state.
 */
#include "check/run_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

namespace check::test {

Expected ReadExpected(const std::string& path) {
    Expected expected;
    for (const std::string& line : SplitLines(lumora::test::TempDir::Read(path))) {
        if (line.rfind("#", 0) == 0) {
            continue;
        }
        // Only the first such line sets the status; once exitCode is no longer negative, a later
        // "exit " line counts as part of the report.
        if (line.rfind("exit ", 0) == 0 && expected.exitCode < 0) {
            expected.exitCode = std::stoi(line.substr(5));
            continue;
        }
        expected.lines.push_back(line);
    }
    return expected;
}

std::string FirstMissingLine(const std::vector<std::string>& expected,
                             const std::vector<std::string>& report) {
    // This position only moves forward, which is what checks the order: with b, a expected and a,
    // b reported, b is found and a is returned as missing.
    auto at = report.begin();
    for (const std::string& line : expected) {
        at = std::find(at, report.end(), line);
        if (at == report.end()) {
            return line;
        }
        // Steps past the match, so a line expected twice must be there twice.
        ++at;
    }
    return {};
}

namespace {

// A file's bytes, or for a large one its size and a hash of them.
std::string ContentOf(const std::filesystem::path& file) {
    constexpr std::uintmax_t kWhole = 1u << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (size <= kWhole) {
        return lumora::test::TempDir::Read(file.string());
    }
    std::ifstream in(file, std::ios::binary);
    std::string block(1 << 16, '\0');
    std::size_t hash = 0;
    // The last block is usually short and makes read() fail, but gcount() is then above 0, so its
    // bytes are still hashed.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        hash = hash * 31 + std::hash<std::string_view>()(std::string_view(
                               block.data(), static_cast<std::size_t>(in.gcount())));
    }
    std::string text = "<";
    text += std::to_string(size);
    return text + " bytes, hash " + std::to_string(hash) + ">";
}

}  // namespace

std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Links, pipes and devices are described, never followed or read.
        const fs::file_status status = entry.symlink_status();
        std::string& what = tree[entry.path().lexically_relative(root).string()];
        what = "<";
        // The mode appears in decimal: 0755 gives 493.
        what += std::to_string(static_cast<int>(status.permissions()));
        what += "> ";
        switch (status.type()) {
            case fs::file_type::directory:
                what += "<folder>";
                break;
            case fs::file_type::symlink:
                what += "<link to " + fs::read_symlink(entry.path()).string() + ">";
                break;
            case fs::file_type::regular:
                what += ContentOf(entry.path());
                break;
            default:
                what += "<type " + std::to_string(static_cast<int>(status.type())) + ">";
        }
    }
    return tree;
}

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(LUMORA_CHECK_FIXTURES_DIR)) {
        if (entry.path().extension() == ".ini") {
            names.push_back(entry.path().filename().string());
        }
    }
    // A directory iterator gives no fixed order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace check::test
