#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumora {
namespace {

using test::TempDir;

struct LookupCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string> expected;  // nullopt: the default comes back
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }


class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValueTheLineRulesGive) {
    const LookupCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("case.ini", c.file);
    EXPECT_EQ(ReadIniString(path, c.section, c.key, "<default>"),
              c.expected.value_or("<default>"));
}

INSTANTIATE_TEST_SUITE_P(
    LineRules, IniLookup,
    testing::Values(
        LookupCase{"LfLines", "[A]\nk = v\n", "A", "k", "v"},
        LookupCase{"CrLfLines", "[A]\r\nk = v\r\n", "A", "k", "v"},
        LookupCase{"LastLineWithoutLineEnd", "[A]\nk = v", "A", "k", "v"},
        LookupCase{"IndentedHeaderAndEntry", "  \t[A]\n\t  k = v\n", "A", "k", "v"},
        LookupCase{"IndentedCommentIsSkipped", "[A]\n   ; k = c\nk = v\n", "A", "k", "v"},
        LookupCase{"HashComment", "[A]\n# k = c\nk = v\n", "A", "k", "v"},
        LookupCase{"UnclosedHeaderTakesRestOfLine", "[A\nk = v\n", "A", "k", "v"},
        LookupCase{"TextAfterHeaderIgnored", "[A] trailing\nk = v\n", "A", "k", "v"},
        LookupCase{"BlanksInsideBracketsArePartOfName", "[ A ]\nk = v\n", "A", "k", std::nullopt},
        LookupCase{"SectionCaseMatters", "[a]\nk = v\n", "A", "k", std::nullopt},
        LookupCase{"KeyCaseMatters", "[A]\nK = v\n", "A", "k", std::nullopt},
        LookupCase{"TabBeforeEqualsIsPartOfKey", "[A]\nk\t= v\n", "A", "k", std::nullopt},
        LookupCase{"TabAfterEqualsIsPartOfValue", "[A]\nk =\tv\n", "A", "k", "\tv"},
        LookupCase{"NoBlanksAroundEquals", "[A]\nk=v\n", "A", "k", "v"},
        LookupCase{"ValueKeepsEquals", "[A]\nk = a=b\n", "A", "k", "a=b"},
        LookupCase{"ValueKeepsSemicolonComment", "[A]\nk = Arial ; big\n", "A", "k",
                   "Arial ; big"},
        LookupCase{"ValueKeepsHash", "[A]\nk = 1 # one\n", "A", "k", "1 # one"},
        LookupCase{"EmptyValue", "[A]\nk =\n", "A", "k", ""},
        LookupCase{"LineStartingWithEqualsHasEmptyKey", "[A]\n= v\n", "A", "k", std::nullopt},
        LookupCase{"LineWithoutEqualsIsSkipped", "[A]\nk\nk = v\n", "A", "k", "v"},
        LookupCase{"FirstDuplicateKeyWins", "[A]\nk = 1\nk = 2\n", "A", "k", "1"},
        LookupCase{"FirstBlockHoldingKeyWins", "[A]\nx = 0\n[B]\nk = b\n[A]\nk = 2\n", "A", "k",
                   "2"},
        LookupCase{"SameKeyOtherSection", "[B]\nk = b\n[A]\nk = a\n", "A", "k", "a"},
        LookupCase{"EntriesBeforeAnyHeaderNeverMatchANamedSection", "k = v\n[A]\n", "A", "k",
                   std::nullopt},
        LookupCase{"ByteOrderMarkHidesFirstHeader", "\xEF\xBB\xBF[A]\nk = v\n", "A", "k",
                   std::nullopt},
        LookupCase{"ByteOrderMarkLeavesEntriesInEmptySection", "\xEF\xBB\xBF[A]\nk = v\n", "",
                   "k", "v"},
        LookupCase{"BinaryBytesElsewhereDoNotStopTheScan",
                   std::string("[A]\n\x01\x02\xff\x00junk\nk = v\n", 18), "A", "k", "v"},
        LookupCase{"EmptyFile", "", "A", "k", std::nullopt}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(IniLookupFile, MissingFileGivesTheDefault) {
    TempDir dir;
    EXPECT_EQ(ReadIniString(dir.File("absent.ini"), "A", "k", "fallback"), "fallback");
}

TEST(IniLookupFile, VeryLongLinesAreRead) {
    TempDir dir;
    const std::string longValue(1 << 20, 'x');
    const std::string path =
        dir.Write("long.ini", "[A]\njunk = " + longValue + "\nk = " + longValue + "\n");
    EXPECT_EQ(ReadIniString(path, "A", "k", ""), longValue);
}

TEST(ParseIniInt, ReadsTheLeadingDecimalNumber) {
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"12", 12},       {"12px", 12},   {"1.9", 1},       {"0x20", 0},
        {"+7", 7},        {"-3", -3},     {" \t\n\v\f\r5", 5}, {"007", 7},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},   {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt}, {"true", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseIniInt(text), expected) << "text: \"" << text << "\"";
    }
}

TEST(ParseIniFloat, ReadsTheLeadingFloat) {
    const std::vector<std::pair<std::string, std::optional<float>>> cases = {
        {"1.15", 1.15f},   {"2e1", 20.0f},     {".5", 0.5f},    {"-.5", -0.5f},
        {"+2.5", 2.5f},    {"1,5", 1.0f},      {"60 ; wide", 60.0f}, {"  \t7", 7.0f},
        {"0x1p3", 8.0f},   {"-0X1.8p1", -3.0f}, {"0x", 0.0f},    {"0xg", 0.0f},
        {"5.", 5.0f},      {"1e", 1.0f},       {"1.2.3", 1.2f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"-INFINITY", -std::numeric_limits<float>::infinity()},
        {"1e99", std::nullopt}, {"-1e99", std::nullopt}, {"1e-99", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"--1", std::nullopt}, {".", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseIniFloat(text), expected) << "text: \"" << text << "\"";
    }
}

TEST(ParseIniFloat, AcceptsNan) {
    for (const char* text : {"nan", "NaN", "-nan", "nan(123)"}) {
        const std::optional<float> value = ParseIniFloat(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(std::isnan(*value)) << text;
    }
}

TEST(ParseIniColor, ReadsArgbWithLowEightBitsEach) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"255,0,0,0", 0xFF000000u},
        {"180,20,20,20", 0xB4141414u},
        {"255, 0, 0, 0", 0xFF000000u},       // blanks after commas are fine
        {" 1,2,3,4", 0x01020304u},
        {"+1,+2,+3,+4", 0x01020304u},
        {"1,2,3,4 trailing words", 0x01020304u},
        {"1,2,3,4,5", 0x01020304u},
        {"256,0,0,0", 0x00000000u},
        {"300,0,0,0", 0x2C000000u},
        {"-1,0,0,0", 0xFF000000u},
        {"255 ,0,0,0", std::nullopt},         // nothing may stand before a comma
        {"255,0,0", std::nullopt},
        {"255;0;0;0", std::nullopt},
        {"255,,0,0", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"", std::nullopt},
        {"99999999999,0,0,0", std::nullopt},  // beyond 32 bits: unreadable
        {"255,0,0,99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<D3DCOLOR> color = ParseIniColor(text);
        ASSERT_EQ(color.has_value(), expected.has_value()) << "text: \"" << text << "\"";
        if (expected) {
            EXPECT_EQ(static_cast<std::uint32_t>(*color), *expected) << "text: \"" << text << "\"";
        }
    }
}

class TypedReads : public testing::Test {
protected:
    std::string Ini(const std::string& body) { return dir_.Write("typed.ini", "[S]\n" + body); }
    TempDir dir_;
};

TEST_F(TypedReads, MissingKeysGiveTheirDefaults) {
    const std::string path = Ini("");
    EXPECT_EQ(ReadIniInt(path, "S", "k", -42), -42);
    EXPECT_EQ(ReadIniFloat(path, "S", "k", 1.15f), 1.15f);
    EXPECT_EQ(ReadIniFloat(path, "S", "k", 0.35f), 0.35f);
    EXPECT_TRUE(ReadIniBool(path, "S", "k", true));
    EXPECT_FALSE(ReadIniBool(path, "S", "k", false));
    EXPECT_EQ(ReadIniColor(path, "S", "k", 0x12345678), 0x12345678u);
}

TEST_F(TypedReads, UnreadableNumbersKeepTheirDefaults) {
    for (const char* text : {"", "true", "x12", "99999999999"}) {
        EXPECT_EQ(ReadIniInt(Ini(std::string("k = ") + text + "\n"), "S", "k", 9), 9) << text;
    }
    for (const char* text : {"", "on", "x1.5", "1e99"}) {
        EXPECT_EQ(ReadIniFloat(Ini(std::string("k = ") + text + "\n"), "S", "k", 7.5f), 7.5f)
            << text;
    }
    for (const char* text : {"", "yes"}) {
        EXPECT_TRUE(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", true)) << text;
        EXPECT_FALSE(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", false)) << text;
    }
}

TEST_F(TypedReads, BooleansAreNonZeroIntegers) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"0.9", false}, {"00", false}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", !expected),
                  expected)
            << text;
    }
}

TEST_F(TypedReads, ColourFallsBackWhenEmptyOrShort) {
    EXPECT_EQ(ReadIniColor(Ini("k =\n"), "S", "k", 0xAABBCCDD), 0xAABBCCDDu);
    EXPECT_EQ(ReadIniColor(Ini("k = 1,2,3\n"), "S", "k", 0xAABBCCDD), 0xAABBCCDDu);
    EXPECT_EQ(ReadIniColor(Ini("k = 1,2,3,4\n"), "S", "k", 0xAABBCCDD), 0x01020304u);
}

struct ThresholdCase {
    const char* name;
    const char* text;
    std::vector<std::pair<float, std::uint32_t>> expected;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }


class Thresholds : public testing::TestWithParam<ThresholdCase> {};

TEST_P(Thresholds, ParsesSkipsAndSorts) {
    const ThresholdCase& c = GetParam();
    std::vector<ColorThreshold> list = {{5.0f, 0x1}};  // replaced, never appended to
    ParseColorThresholds(c.text, list);
    ASSERT_EQ(list.size(), c.expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].MaxDamage, c.expected[i].first) << "entry " << i;
        EXPECT_EQ(static_cast<std::uint32_t>(list[i].Color), c.expected[i].second) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Thresholds,
    testing::Values(
        ThresholdCase{"DefaultFileLine",
                      "30:255,255,255,255 | 80:255,255,140,0 | 999:255,220,20,20",
                      {{30.0f, 0xFFFFFFFF}, {80.0f, 0xFFFF8C00}, {999.0f, 0xFFDC1414}}},
        ThresholdCase{"UnsortedComesOutAscending",
                      "80:1,0,0,0|30:2,0,0,0|999:3,0,0,0",
                      {{30.0f, 0x02000000}, {80.0f, 0x01000000}, {999.0f, 0x03000000}}},
        ThresholdCase{"ShortColourDropsOnlyThatEntry",
                      "30:1,2,3 | 80:1,2,3,4",
                      {{80.0f, 0x01020304}}},
        ThresholdCase{"EntryWithoutColonSkipped", "30 1,2,3,4 | 80:1,2,3,4",
                      {{80.0f, 0x01020304}}},
        ThresholdCase{"BoundThatIsNotANumberSkipped", "abc:1,2,3,4 | 80:1,2,3,4",
                      {{80.0f, 0x01020304}}},
        ThresholdCase{"NanBoundSkipped", "nan:1,2,3,4 | 80:1,2,3,4", {{80.0f, 0x01020304}}},
        ThresholdCase{"BlanksAroundBoundAndColour", "\t 30 :   1,2,3,4\r", {{30.0f, 0x01020304}}},
        ThresholdCase{"TrailingBar", "30:1,2,3,4|", {{30.0f, 0x01020304}}},
        ThresholdCase{"EmptyEntriesBetweenBars", "|| 30:1,2,3,4 ||", {{30.0f, 0x01020304}}},
        ThresholdCase{"SingleBar", "|", {}},
        ThresholdCase{"EmptyText", "", {}},
        ThresholdCase{"FractionalAndInfiniteBounds", "inf:1,0,0,0 | 12.5:2,0,0,0",
                      {{12.5f, 0x02000000}, {std::numeric_limits<float>::infinity(), 0x01000000}}}),
    [](const testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST(DefaultSettingsText, HasTheSixtyTwoLinesOfTheDefaultFile) {
    const std::string_view text = DefaultSettingsText;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 62);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(text.starts_with("; Lumora v21\n; Kolory: A,R,G,B  (0-255 kazdy)\n\n[HealthBar]\n"));
    EXPECT_TRUE(text.ends_with("; Maksymalny zasieg od kamery w metrach\nMaxDist             = 40.0\n"));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);

    // ASCII except the two rule lines of 50 U+2550 each (E2 95 90 in UTF-8).
    const std::string rule = "; " + [] {
        std::string r;
        for (int i = 0; i < 50; ++i) r += "\xE2\x95\x90";
        return r;
    }() + "\n";
    std::string rest(text);
    for (int i = 0; i < 2; ++i) {
        const std::size_t at = rest.find(rule);
        ASSERT_NE(at, std::string::npos);
        rest.erase(at, rule.size());
    }
    for (const char c : rest) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    }
    EXPECT_NE(text.find("DamageColorThresholds = 30:255,255,255,255 | 80:255,255,140,0 | "
                        "999:255,220,20,20\n"),
              std::string_view::npos);
    EXPECT_NE(text.find("\nPopupScaleStartSize = 0.35\n"), std::string_view::npos);
    EXPECT_NE(text.find("\nEnabled             = 1\n"), std::string_view::npos);
}

TEST(WriteDefaultSettingsFile, WritesExactlyTheDefaultText) {
    TempDir dir;
    const std::string path = dir.File("Lumora.ini");
    WriteDefaultSettingsFile(path);
    // Native text mode stores line feeds as they are; Windows adds the CRs,
    // which the end-to-end tests check on the real plug-in.
    EXPECT_EQ(TempDir::Read(path), std::string(DefaultSettingsText));
}

TEST(WriteDefaultSettingsFile, ReplacesWhatIsAtThePath) {
    TempDir dir;
    const std::string path = dir.Write("Lumora.ini", "[HealthBar]\nBarWidth = 1\n");
    WriteDefaultSettingsFile(path);
    EXPECT_EQ(TempDir::Read(path), std::string(DefaultSettingsText));
}

TEST(WriteDefaultSettingsFile, UnwritablePathIsSilentlySkipped) {
    TempDir dir;
    const std::string path = dir.File("no-such-folder/Lumora.ini");
    WriteDefaultSettingsFile(path);
    EXPECT_EQ(ReadIniString(path, "HealthBar", "Enabled", "absent"), "absent");
}

}  // namespace
}  // namespace lumora
