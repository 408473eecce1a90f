#pragma once
// The table of game folders lumora-check --game is tested on: each made of
// tiny files (check/tiny_pe.h) beside the report lines, the findings and the
// exit status the program must give for it. The native program runs over all
// of it; the Windows program, under Wine, over some of it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace check::test {

// A file of a fixture: its path from the fixture's root, with '/' between
// folders, and its bytes. A path that ends in '/' is a folder. The kinds a
// player's folder may hold besides: a named pipe, a link (bytes: where it
// leads), and a large file whose bytes are followed by a hole up to size.
enum class FixtureKind { File, Pipe, Link, Large };

struct FixtureFile {
    std::string path;
    std::string bytes;
    FixtureKind kind = FixtureKind::File;
    std::uint64_t size = 0;  // Large: the file's size
};
using Files = std::vector<FixtureFile>;

struct GameCase {
    const char* name;
    Files files;
    // Lines the report holds, in order; "{game}" is the game folder's path.
    std::vector<std::string> lines;
    // (check, file) of each finding, in order.
    std::vector<std::pair<std::string, std::string>> findings;
    int exitCode = 0;
    std::vector<std::string> args = {"--game"};
    std::string gameFolder = ".";         // from the fixture's root
    std::vector<std::string> mentions{};  // texts some message or note holds
    std::string readOnly{};               // a folder made read-only
    bool programFiles = false;            // the environment names pf/ and local/
    std::string unreadable{};             // a file or folder made unreadable
};

void PrintTo(const GameCase& c, std::ostream* os);

const std::vector<GameCase>& GameCases();

// The files of the case where all is well, for tests of their own.
Files WellInstalledGame();

// Whether the case is run as another user than root, who may read anything.
bool RunsUnprivileged(const GameCase& c);

// A case's files laid out in a folder of their own, the read-only folder
// made so; removed again with everything in it.
class LaidOutGame {
public:
    explicit LaidOutGame(const GameCase& c);
    ~LaidOutGame();
    LaidOutGame(const LaidOutGame&) = delete;
    LaidOutGame& operator=(const LaidOutGame&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Game() const { return game_; }
    // The root's own path without its first '/', as "{root}" in the table.
    const std::string& RootText() const { return rootText_; }

    // text with "{game}" and "{root}" filled in.
    std::string Filled(const std::string& text) const;

    // The shell words that set the environment a Program Files case reads
    // ("env NAME=VALUE ... "), or nothing.
    std::string Environment() const;

    // Every file and folder as laid out (FolderSnapshot).
    const std::map<std::string, std::string>& Before() const { return before_; }

private:
    const GameCase& case_;
    lumora::test::TempDir folder_;
    std::filesystem::path root_;
    std::filesystem::path game_;
    std::string rootText_;
    std::map<std::string, std::string> before_;
};

}  // namespace check::test
