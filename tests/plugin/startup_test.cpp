/*
 * Checks the plugin's start-up sequence and its one-byte patch writer. The sequence runs with
 * steps that append their name and argument to one shared list, which is compared whole, so a
 * missing, repeated or reordered step fails the test. The writer works on real pages from mmap, so
 * its protection changes go through the operating system.
 */
#include "plugin/startup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"
#include "plugin/frame_driver.h"

namespace lumora {
namespace {

// The start-up's steps, recorded in the order they ran.
std::vector<std::string> steps;
// The answer the "exists" step gives. It is read when that step runs, so a test sets it before
// RunStartup.
bool settingsFileExists = false;

StartupSteps RecordingSteps() {
    return StartupSteps{
        [] { steps.push_back("seed"); },
        [] {
            steps.push_back("module-path");
            return std::string(R"(C:\Game\Lumora.asi)");
        },
        [](const std::string& path) {
            steps.push_back("exists " + path);
            return settingsFileExists;
        },
        [](const std::string& path) { steps.push_back("write-defaults " + path); },
        [](const std::string& path) { steps.push_back("load " + path); },
        [](HostCallback callback) {
            // Comparing addresses puts the callback's identity in the log, so registering the two
            // callbacks the wrong way round records "other" and fails.
            steps.push_back(callback == &ApplyHostPatch ? "add-patch ApplyHostPatch"
                                                        : "add-patch other");
        },
        [](HostCallback callback) {
            steps.push_back(callback == &OnFrame ? "add-frame OnFrame" : "add-frame other");
        },
    };
}

TEST(RunStartup, WritesDefaultsOnlyWhenMissingThenLoadsOnceThenRegisters) {
    for (const bool exists : {false, true}) {
        // The list outlives each pass, so without this the second pass would also hold the first
        // one's steps.
        steps.clear();
        settingsFileExists = exists;
        RunStartup(RecordingSteps());

        // The settings path comes from the module path with its extension changed: Lumora.asi
        // gives Lumora.ini in the same folder.
        std::vector<std::string> expected = {"seed", "module-path", R"(exists C:\Game\Lumora.ini)"};
        if (!exists) {
            expected.push_back(R"(write-defaults C:\Game\Lumora.ini)");
        }
        expected.insert(expected.end(), {R"(load C:\Game\Lumora.ini)", "add-patch ApplyHostPatch",
                                         "add-frame OnFrame"});
        EXPECT_EQ(steps, expected) << (exists ? "file present" : "file missing");
        EXPECT_EQ(SettingsFilePath, R"(C:\Game\Lumora.ini)");
    }
}

// One page of our own, mapped where a test can change its protection.
class CodePage : public testing::Test {
protected:
    void SetUp() override {
        page_ = static_cast<std::uint8_t*>(
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(page_, MAP_FAILED);
        // Filled while the page is still writable; after the mprotect below, a plain store would
        // fault.
        std::memset(page_, 0x75, 4096);
        ASSERT_EQ(mprotect(page_, 4096, PROT_READ | PROT_EXEC), 0);
    }
    void TearDown() override { munmap(page_, 4096); }

    std::uintptr_t At(std::size_t offset) const {
        return reinterpret_cast<std::uintptr_t>(page_) + offset;
    }

    std::uint8_t* page_ = nullptr;
};

TEST_F(CodePage, WriteHostByteStoresAndPutsTheProtectionBack) {
    WriteHostByte(At(0x1EC), 0xEB);
    // Writing the same value again must leave the same result as writing it once.
    WriteHostByte(At(0x1EC), 0xEB);
    EXPECT_EQ(page_[0x1EC], 0xEB);
    // The neighbours keep the fill value, so exactly one byte changed.
    EXPECT_EQ(page_[0x1EB], 0x75);
    EXPECT_EQ(page_[0x1ED], 0x75);
    std::uint32_t protection = 0;
    // MakeWritable hands back the protection it found, which shows here what the writes left
    // behind.
    ASSERT_TRUE(MakeWritable(At(0x1EC), 1, protection));
    EXPECT_EQ(protection, static_cast<std::uint32_t>(PROT_READ | PROT_EXEC));
    RestoreProtection(At(0x1EC), 1, protection);
}

TEST(WriteHostByte, LeavesAByteAloneWhoseProtectionCannotChange) {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // Worked out while the page is mapped, then used after it is gone, so the protection change
    // has no page to act on.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(page) + 0x10;
    ASSERT_EQ(munmap(page, 4096), 0);  // nothing is mapped there any more
    WriteHostByte(address, 0xEB);      // must neither fault nor map anything
    EXPECT_FALSE(IsReadable(address, 1));
}

}  // namespace
}  // namespace lumora
