#pragma once
// Runs a lumora-check program as a player would, from a folder of its own,
// and keeps what it printed and its exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace check::test {

struct CheckRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// command: a shell command that ends in the program, quoted; args follow it.
inline CheckRun RunIn(const std::string& folder, const std::string& command,
                      const std::vector<std::string>& args) {
    const lumora::test::TempDir logs;
    std::string line = std::string("cd ") + Quoted(folder) + " && " + command;
    for (const std::string& arg : args) {
        line += ' ';
        line += Quoted(arg);
    }
    line +=
        std::string(" </dev/null >") + Quoted(logs.File("out")) + " 2>" + Quoted(logs.File("err"));
    const int status = std::system((std::string("sh -c ") + Quoted(line)).c_str());
    return CheckRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    lumora::test::TempDir::Read(logs.File("out")),
                    lumora::test::TempDir::Read(logs.File("err"))};
}

// What a fixture's .expected file asks of the report: its exit status and
// lines it holds, in order.
struct Expected {
    int exitCode = -1;
    std::vector<std::string> lines;
};

Expected ReadExpected(const std::string& path);

using lumora::test::SplitLines;

// The first expected line the report doesn't hold, in order after the ones
// before it; empty when it holds them all.
std::string FirstMissingLine(const std::vector<std::string>& expected,
                             const std::vector<std::string>& report);

// Every file and folder under root, by its path from there, with the bytes
// of each file: what must be the same after a run as before it.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root);

// The fixtures' file names (NAME.ini), sorted.
std::vector<std::string> FixtureNames();

}  // namespace check::test
