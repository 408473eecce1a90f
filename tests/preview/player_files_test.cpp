// The player's settings file as the preview reads and watches it: one reader
// with a reason for every refusal, and one watcher that reports a save once
// it has held still.
#include "preview/player_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace preview {
namespace {

using lumora::test::TempDir;
using Clock = std::chrono::steady_clock;

// One row of the test below. ok and present are told apart because an unnamed file that is missing
// is no failure: the read succeeds and only present is false.
struct ReadCase {
    const char* name;
    const char* file;  // under the test's folder
    bool named;
    bool ok;
    bool present;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, NamedFilesMustBeReadableOthersMayBeMissing) {
    TempDir dir;
    dir.Write("Lumora.ini", "[HealthBar]\r\nBarWidth = 80\r\n");
    // The folder exists under the name asked for, so a check for existence alone would let it
    // through. It has to be refused just as a missing named file is.
    std::filesystem::create_directory(dir.File("folder.ini"));
    const std::string path = dir.File(GetParam().file);

    SettingsText settings;
    std::string whyNot;
    EXPECT_EQ(ReadSettingsText(path, GetParam().named, settings, whyNot), GetParam().ok);
    EXPECT_EQ(settings.present, GetParam().present);
    // The expected text keeps both CR LF pairs, so a read that translates line ends fails here.
    // Without a file the text has to be empty.
    EXPECT_EQ(settings.text, GetParam().present ? "[HealthBar]\r\nBarWidth = 80\r\n" : "");
    EXPECT_EQ(whyNot, GetParam().ok ? "" : "can't read the settings file " + path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    testing::Values(ReadCase{"NamedFile", "Lumora.ini", true, true, true},
                    ReadCase{"FileHere", "Lumora.ini", false, true, true},
                    ReadCase{"NoFileHere", "missing.ini", false, true, false},
                    ReadCase{"NamedAndMissing", "missing.ini", true, false, false},
                    ReadCase{"NamedFolder", "folder.ini", true, false, false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SaveWatch, ReportsASaveOnceItHasHeldStill) {
    TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "a");
    SaveWatch watch = WatchFile(path);
    const Clock::time_point start = Clock::now();
    // Nothing was written since WatchFile, so there is nothing to report.
    EXPECT_FALSE(SaveSettled(watch, start));

    dir.Write("Lumora.ini", "ab");
    // The first look at a new save only starts the wait.
    EXPECT_FALSE(SaveSettled(watch, start));
    // Written again while settling: the wait starts over.
    dir.Write("Lumora.ini", "abc");
    // A full kSettleTime has passed since "ab", but this look finds "abc", so the wait runs from
    // here. Half a settle time later is too early, and at 2 * kSettleTime it is over. The look at
    // 3 * kSettleTime shows that a save is reported once.
    EXPECT_FALSE(SaveSettled(watch, start + kSettleTime));
    EXPECT_FALSE(SaveSettled(watch, start + kSettleTime + kSettleTime / 2));
    EXPECT_TRUE(SaveSettled(watch, start + 2 * kSettleTime));
    EXPECT_FALSE(SaveSettled(watch, start + 3 * kSettleTime));
}

TEST(SaveWatch, ADeletedFileIsASaveToo) {
    TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "a");
    SaveWatch watch = WatchFile(path);
    std::filesystem::remove(path);
    const Clock::time_point start = Clock::now();
    // A removal waits like a write: this look starts the wait and the one a kSettleTime later
    // reports it, with seen.exists false.
    EXPECT_FALSE(SaveSettled(watch, start));
    EXPECT_TRUE(SaveSettled(watch, start + kSettleTime));
    EXPECT_FALSE(watch.seen.exists);
}

}  // namespace
}  // namespace preview
