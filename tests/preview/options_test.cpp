/*
 * Checks how the preview's command line is read: which lines are accepted, the exact message for
 * each refusal, the values that end up in Options, and the defaults when nothing is given. It also
 * holds the usage text against the option records, so that the two can't drift apart.
 */
#include "preview/options.h"

#include <gtest/gtest.h>

#include "support/usage_options.h"

namespace preview {
namespace {

const std::string kSelfTestOnly =
    "--selftest plays a scene of its own: it takes only --asi, --ini, --size and --out";

// The error is the full message, word for word, so rewording one in the parser means changing it
// here too.
struct OptionsCase {
    std::vector<std::string> args;
    std::string error;  // "" when the line is fine
};

class OptionsCases : public ::testing::TestWithParam<OptionsCase> {};

// An accepted line must also leave the reason empty, as it was before the call.
TEST_P(OptionsCases, AcceptOrExplain) {
    Options options;
    std::string whyNot;
    const bool ok = ParseOptions(GetParam().args, options, whyNot);
    EXPECT_EQ(ok, GetParam().error.empty());
    EXPECT_EQ(whyNot, GetParam().error);
}

// The size limits are inclusive: 64x64 and 7680X4320 pass, while 63, 7681 and 4321 fail by one. A
// sign or too many digits counts as a malformed size, so -5 and 99999999 get the format message
// and not the range one. An empty value after the equals sign is a missing value. The self-test
// rule holds whichever option comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsCases,
    ::testing::Values(
        OptionsCase{{}, ""},
        OptionsCase{{"--ini", "my.ini", "--scene=armour", "--size", "640x360", "--watch"}, ""},
        OptionsCase{{"--size", "7680X4320"}, ""}, OptionsCase{{"--size", "64x64"}, ""},
        OptionsCase{{"--size", "1280"}, "--size 1280: expected WIDTHxHEIGHT, for example 1280x720"},
        OptionsCase{{"--size", "1280x"},
                    "--size 1280x: expected WIDTHxHEIGHT, for example 1280x720"},
        OptionsCase{{"--size", "-5x100"},
                    "--size -5x100: expected WIDTHxHEIGHT, for example 1280x720"},
        OptionsCase{{"--size", "63x100"},
                    "--size 63x100: the width must be 64 to 7680 and the height 64 to 4320"},
        OptionsCase{{"--size", "7681x100"},
                    "--size 7681x100: the width must be 64 to 7680 and the height 64 to 4320"},
        OptionsCase{{"--size", "100x4321"},
                    "--size 100x4321: the width must be 64 to 7680 and the height 64 to 4320"},
        OptionsCase{{"--size", "99999999x100"},
                    "--size 99999999x100: expected WIDTHxHEIGHT, for example 1280x720"},
        OptionsCase{{"--ini"}, "--ini needs a value"},
        OptionsCase{{"--out="}, "--out needs a value"},
        OptionsCase{{"--watch=yes"}, "--watch takes no value"},
        OptionsCase{{"--wat"}, "unknown option --wat (lumora-preview --help lists them)"},
        OptionsCase{{"--colour", "red"},
                    "unknown option --colour (lumora-preview --help lists them)"},
        OptionsCase{{"Lumora.ini"}, "unknown option Lumora.ini (lumora-preview --help lists them)"},
        OptionsCase{
            {"--selftest", "--asi", "a.asi", "--ini", "b.ini", "--size", "640x360", "--out", "d"},
            ""},
        OptionsCase{{"--selftest", "--scene", "modes"}, kSelfTestOnly},
        OptionsCase{{"--watch", "--selftest"}, kSelfTestOnly},
        OptionsCase{{"--selftest", "--list-scenes"}, kSelfTestOnly}));

// Both spellings, a separate value and one joined by an equals sign, are mixed in one line and
// must fill the fields alike.
TEST(Options, KeepWhatWasGiven) {
    Options options;
    std::string whyNot;
    ASSERT_TRUE(ParseOptions({"--ini", "a.ini", "--asi=b.asi", "--scene", "c.txt", "--size",
                              "800x600", "--out", "d", "--watch"},
                             options, whyNot));
    EXPECT_EQ(options.iniPath, "a.ini");
    EXPECT_EQ(options.asiPath, "b.asi");
    EXPECT_EQ(options.scene, "c.txt");
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_EQ(options.outDir, "d");
    EXPECT_TRUE(options.watch);

    // A fresh Options, so nothing from the line above can pass for a default.
    Options defaults;
    ASSERT_TRUE(ParseOptions({}, defaults, whyNot));
    EXPECT_EQ(defaults.scene, "shootout");
    EXPECT_EQ(defaults.width, 1280);
    EXPECT_EQ(defaults.height, 720);
    EXPECT_TRUE(defaults.outDir.empty());
}

// The usage describes each option the preview reads, and no other.
TEST(Options, UsageDescribesEachOne) {
    Options options;
    // A new option must be added to both the records and the usage text, or this comparison fails.
    EXPECT_EQ(lumora::test::UsageOptions(kUsage),
              lumora::test::RecordedOptions(OptionRecords(options)));
}

}  // namespace
}  // namespace preview
