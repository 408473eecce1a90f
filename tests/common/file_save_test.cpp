// Saving a player's file: replaced in one step, a backup that never
// overwrites one made before, nothing written when nothing changed, and on
// any failure the original as it was and no file left behind.
#include "common/file_save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "support/folder_lock.h"
#include "support/temp_dir.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using lumora::test::TempDir;

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.File(""))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Save, ReplacesTheFileAndKeepsEveryBackup) {
    const TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "first\r\n");
    chmod(path.c_str(), 0640);
    SavedFile saved;
    std::string whyNot;
    ASSERT_TRUE(SaveFileText(path, "second\r\n", saved, whyNot)) << whyNot;
    EXPECT_TRUE(saved.changed);
    EXPECT_EQ(saved.backup, fs::path(dir.File("Lumora.ini.bak")));
    EXPECT_EQ(TempDir::Read(path), "second\r\n");
    EXPECT_EQ(TempDir::Read(dir.File("Lumora.ini.bak")), "first\r\n");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // The same text again: nothing is written, no backup made.
    ASSERT_TRUE(SaveFileText(path, "second\r\n", saved, whyNot)) << whyNot;
    EXPECT_FALSE(saved.changed);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Lumora.ini", "Lumora.ini.bak"}));

    // Another text: the first backup stays, the next one is numbered.
    EXPECT_EQ(NextBackupPath(path), fs::path(dir.File("Lumora.ini.bak2")));
    ASSERT_TRUE(SaveFileText(path, "third", saved, whyNot)) << whyNot;
    EXPECT_EQ(saved.backup, fs::path(dir.File("Lumora.ini.bak2")));
    EXPECT_EQ(TempDir::Read(dir.File("Lumora.ini.bak")), "first\r\n");
    EXPECT_EQ(TempDir::Read(dir.File("Lumora.ini.bak2")), "second\r\n");
    EXPECT_EQ(TempDir::Read(path), "third");
    EXPECT_EQ(Names(dir),
              (std::vector<std::string>{"Lumora.ini", "Lumora.ini.bak", "Lumora.ini.bak2"}));
}

TEST(Save, MakesNoBackupWhenToldNot) {
    const TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "first");
    SavedFile saved;
    std::string whyNot;
    ASSERT_TRUE(SaveFileText(path, "second", saved, whyNot, Backup::None)) << whyNot;
    EXPECT_TRUE(saved.changed);
    EXPECT_TRUE(saved.backup.empty());
    EXPECT_EQ(TempDir::Read(path), "second");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Lumora.ini"}));
}

TEST(Save, ANewFileHasNoBackup) {
    const TempDir dir;
    SavedFile saved;
    std::string whyNot;
    ASSERT_TRUE(SaveFileText(dir.File("Lumora.ini"), "[HealthBar]\n", saved, whyNot)) << whyNot;
    EXPECT_TRUE(saved.changed);
    EXPECT_TRUE(saved.backup.empty());
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Lumora.ini"}));
}

// A file that is in the way of a temporary name is left alone.
TEST(Save, TakesTheNextFreeNewName) {
    const TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "old");
    dir.Write("Lumora.ini.new", "someone else's");
    SavedFile saved;
    std::string whyNot;
    ASSERT_TRUE(SaveFileText(path, "new", saved, whyNot)) << whyNot;
    EXPECT_EQ(TempDir::Read(dir.File("Lumora.ini.new")), "someone else's");
    EXPECT_EQ(Names(dir),
              (std::vector<std::string>{"Lumora.ini", "Lumora.ini.bak", "Lumora.ini.new"}));
}

// The original byte for byte, no file left behind, and one line saying why.
void ExpectFailureLeavesTheOriginal(const TempDir& dir, const std::string& path,
                                    const std::string& original, const char* why) {
    SavedFile saved;
    std::string whyNot;
    EXPECT_FALSE(SaveFileText(path, std::string(8192, 'n'), saved, whyNot));
    EXPECT_EQ(whyNot.rfind(why, 0), 0u) << whyNot;
    EXPECT_EQ(whyNot.find('\n'), std::string::npos);
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Lumora.ini"}));
}

TEST(SaveFails, OnAReadOnlyFile) {
    const TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "original");
    chmod(path.c_str(), 0444);
    ExpectFailureLeavesTheOriginal(dir, path, "original", "the file is read-only");
}

TEST(SaveFails, InAReadOnlyFolder) {
    const TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "original");
    const lumora::test::FolderLock lock(dir.File(""));
    ASSERT_TRUE(lock.held());
    ExpectFailureLeavesTheOriginal(dir, path, "original", "can't create a new file in its folder");
}

// A disk that fills up mid-write: the file size limit makes the write fail
// part of the way, as a full disk does.
TEST(SaveFails, WhenTheDiskFillsMidWrite) {
    const TempDir dir;
    const std::string original(100, 'o');
    const std::string path = dir.Write("Lumora.ini", original);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{1024, limit.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    SavedFile saved;
    std::string whyNot;
    const bool ok = SaveFileText(path, std::string(8192, 'n'), saved, whyNot);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(whyNot.rfind("writing a new file failed: ", 0), 0u) << whyNot;
    EXPECT_EQ(TempDir::Read(path), original);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Lumora.ini"}));
}

}  // namespace
}  // namespace tools
