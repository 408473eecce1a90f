// lumora-check.exe under Wine against the native lumora-check: the same
// fixture gives the same report, byte for byte, and the same exit status.
// Under Wine the program reads the file through the C library's own text
// mode, as the plug-in does in the game, while the native program takes CR LF
// and Ctrl-Z as that mode does; the fixture with both shows they agree.
#include <gtest/gtest.h>

#include "check/run_check.h"

namespace check::test {
namespace {

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

CheckRun RunUnderWine(const std::string& fixture) {
    const lumora::test::TempDir status;
    const std::string command = ". " + Quoted(std::string(LUMORA_WINE_SESSION_DIR) + "/env") +
                                " && exec wine " +
                                Quoted(LUMORA_WIN32_BUILD_DIR "/tools/check/lumora-check.exe") +
                                " --status-file " + Quoted(status.File("status"));
    CheckRun run = RunIn(LUMORA_CHECK_FIXTURES_DIR, command, {fixture});
    // Under an i386 emulator Wine may kill a program that has already
    // ended; the program left its exit status in the file.
    const std::string written = lumora::test::TempDir::Read(status.File("status"));
    if (!written.empty()) {
        run.exitCode = std::stoi(written);
    }
    run.out = WithoutCarriageReturns(run.out);
    return run;
}

class WindowsProgram : public testing::TestWithParam<const char*> {};

TEST_P(WindowsProgram, GivesTheNativeReport) {
    const CheckRun native =
        RunIn(LUMORA_CHECK_FIXTURES_DIR, "exec " + Quoted(LUMORA_CHECK_EXE), {GetParam()});
    const CheckRun windows = RunUnderWine(GetParam());
    EXPECT_EQ(windows.exitCode, native.exitCode) << GetParam() << "\n" << windows.err;
    EXPECT_EQ(windows.out, native.out) << GetParam();
    const Expected expected = ReadExpected(
        std::string(LUMORA_CHECK_FIXTURES_DIR) + "/" +
        std::string(GetParam()).substr(0, std::string(GetParam()).size() - 4) + ".expected");
    EXPECT_EQ(windows.exitCode, expected.exitCode) << GetParam();
    EXPECT_EQ(FirstMissingLine(expected.lines, SplitLines(windows.out)), "") << windows.out;
}

// The default file, a faulty one, and one whose reading depends on text mode.
INSTANTIATE_TEST_SUITE_P(Check, WindowsProgram,
                         testing::Values("default.ini", "unknown-key.ini", "end-of-file-byte.ini"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace check::test
