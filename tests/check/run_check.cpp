#include "check/run_check.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace check::test {

Expected ReadExpected(const std::string& path) {
    Expected expected;
    for (const std::string& line : SplitLines(lumora::test::TempDir::Read(path))) {
        if (line.rfind("#", 0) == 0) {
            continue;
        }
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
    auto at = report.begin();
    for (const std::string& line : expected) {
        at = std::find(at, report.end(), line);
        if (at == report.end()) {
            return line;
        }
        ++at;
    }
    return {};
}

std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        tree[entry.path().lexically_relative(root).string()] =
            entry.is_directory() ? "<folder>" : lumora::test::TempDir::Read(entry.path().string());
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
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace check::test
