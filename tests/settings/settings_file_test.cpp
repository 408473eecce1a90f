/*
 * Checks the settings reader from single lines up to whole files. ClassifyIniLine tells what one
 * line is, ReadIniString searches a source for a section and key, and the ParseIni functions turn
 * a value's text into a number or colour. The typed reads join these steps and give the caller's
 * default when the key is absent or its text can't be read. Text and file sources must give the
 * same answers. The last tests pin the default settings text and how it is written to disk.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace lumora {
namespace {

using test::TempDir;

// No row has this as a value, so a default that came back can't be mistaken for a value that was
// found, not even an empty one.
constexpr const char* kDefault = "<default>";

struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;  // nullopt: the default comes back
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValueTheLineRulesGive) {
    const LookupCase& c = GetParam();
    // value_or turns a row without an expected value into the default, so found and absent keys
    // share one comparison.
    EXPECT_EQ(ReadIniString(IniTextSource(c.text), c.section, c.key, kDefault),
              c.expected.value_or(kDefault));
}

// Only spaces are dropped around the equals sign; a tab there belongs to the key or the value. The
// search does not stop at the first block of a section: in "[A] x = 0, [B] k = b, [A] k = 2" the
// lookup of A/k passes the first A, ignores B and returns 2. Within a block the first match wins.
INSTANTIATE_TEST_SUITE_P(
    LineRules, IniLookup,
    testing::Values(
        LookupCase{"LfLines", "[A]\nk = v\n", "A", "k", "v"},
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
        LookupCase{"ValueKeepsSemicolonComment", "[A]\nk = Arial ; big\n", "A", "k", "Arial ; big"},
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
        LookupCase{"EntriesBeforeAnyHeaderAreInTheEmptySection", "k = v\n[A]\n", "", "k", "v"},
        LookupCase{"EmptyText", "", "A", "k", std::nullopt}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

// Byte-level cases live in small files (which also seed the fuzzer): each row
// is read through the file and through the same text in memory.
struct FixtureCase {
    const char* fixture;
    const char* section;
    const char* key;
    // Without a value here, the lookup must give the default.
    std::optional<std::string> expected;
};

std::string FixturePath(const char* name) {
    // The directory comes from the build as a string without a final slash.
    return std::string(LUMORA_SETTINGS_FIXTURES_DIR) + "/" + name;
}

TEST(IniFixtures, FileAndTextSourcesGiveTheValueTheLineRulesGive) {
    // Each row names one lookup, so a file appears once for every rule it holds. The rows that
    // expect no value matter as much as the others: they show that an odd byte did not start a
    // section or end a line.
    const std::vector<FixtureCase> cases = {
        {"crlf.ini", "A", "k", "v"},
        {"crlf.ini", "B", "k", "b"},
        {"no-final-line-feed.ini", "A", "k", "v"},
        // The mark belongs to the first line, which is then no header: the
        // entries below it are in the empty section.
        {"byte-order-mark.ini", "A", "k", std::nullopt},
        {"byte-order-mark.ini", "", "k", "v"},
        {"byte-order-mark.ini", "B", "k", "b"},
        // Bytes that are no text don't stop the scan; a line starting with a
        // zero byte is no header.
        {"binary-bytes.ini", "A", "k", "v"},
        {"binary-bytes.ini", "B", "k", std::nullopt},
        // Only a line feed ends a line; a lone carriage return is text.
        {"lone-carriage-returns.ini", "A", "k", "one\rk = two\r[B]\rk = b"},
        {"lone-carriage-returns.ini", "B", "k", std::nullopt},
        {"line-rules.ini", "", "k", "before any section"},
        {"line-rules.ini", "A", "k", "a=1 ; kept ; whole"},
        {"line-rules.ini", "A", "tab", std::nullopt},
        {"line-rules.ini", "A", "tab\t", "tabbed key"},
        {"line-rules.ini", "A", "key with blanks", "value"},
        {"line-rules.ini", "A", "", "empty key"},
        {"line-rules.ini", "A", "late", "from the second block of A"},
        {"line-rules.ini", " A ", "k", "blanks in the brackets"},
        {"line-rules.ini", "a", "k", "lower case section"},
        {"line-rules.ini", "B", "k", "unclosed header"},
    };
    for (const FixtureCase& c : cases) {
        const std::string path = FixturePath(c.fixture);
        const std::string text = TempDir::Read(path);
        // An empty text would satisfy every row that expects the default, so the test stops before
        // such a row can pass for nothing.
        ASSERT_FALSE(text.empty()) << path;
        const std::string expected = c.expected.value_or(kDefault);
        EXPECT_EQ(ReadIniString(IniFileSource(path), c.section, c.key, kDefault), expected)
            << c.fixture << " [" << c.section << "] " << c.key << " (file)";
        EXPECT_EQ(ReadIniString(IniTextSource(text), c.section, c.key, kDefault), expected)
            << c.fixture << " [" << c.section << "] " << c.key << " (text)";
    }
}

TEST(IniFileSource, MissingFileGivesTheDefault) {
    TempDir dir;
    // A file that can't be opened acts like one without entries; the caller gets no separate
    // error.
    EXPECT_EQ(ReadIniString(IniFileSource(dir.File("absent.ini")), "A", "k", "fallback"),
              "fallback");
}

TEST(IniFileSource, LinesLongerThanAReadBlockAreReadWhole) {
    TempDir dir;
    // One byte below, at and above 4096, then a megabyte that spans many blocks of that size.
    for (const std::size_t length : {4095u, 4096u, 4097u, 1u << 20}) {
        const std::string longValue(length, 'x');
        // The long junk line comes first on purpose: if it were cut into pieces, the rest of it
        // would be taken for lines of their own. The same length in k checks that the wanted value
        // is joined up again, without its carriage return.
        const std::string path =
            dir.Write("long.ini", "[A]\njunk = " + longValue + "\r\nk = " + longValue + "\r\n");
        EXPECT_EQ(ReadIniString(IniFileSource(path), "A", "k", ""), longValue) << length;
    }
}

struct ClassifyCase {
    // One line without its line feed; a carriage return may still be at the end.
    const char* line;
    IniLineKind kind;
    const char* name;
    const char* value;
    // True only for a header whose closing bracket was found, so a caller can tell "[]" from "[",
    // which both have an empty name.
    bool closed;
};

TEST(ClassifyIniLine, TellsWhatALineIs) {
    using K = IniLineKind;
    // Trimming traced on "Bar Width \t = \t 60 ": the name loses the space before the equals sign
    // but keeps the tab, and the value loses its first and last space but keeps its leading tab. A
    // header's name ends at the first closing bracket and keeps its blanks, while an unclosed one
    // loses the blanks and the carriage return at its end. A byte order mark hides the bracket, so
    // that line is Other.
    const std::vector<ClassifyCase> cases = {
        {"", K::Blank, "", "", false},
        {" \t \r", K::Blank, "", "", false},
        {"; note", K::Comment, "", "", false},
        {"\t# note = 1", K::Comment, "", "", false},
        {"[HealthBar]", K::Header, "HealthBar", "", true},
        {"  [HealthBar] text ] more", K::Header, "HealthBar", "", true},
        {"[ HealthBar ]", K::Header, " HealthBar ", "", true},
        {"[HealthBar", K::Header, "HealthBar", "", false},
        {"[HealthBar  \r", K::Header, "HealthBar", "", false},
        {"[]", K::Header, "", "", true},
        {"[", K::Header, "", "", false},
        {"BarWidth            = 60", K::Entry, "BarWidth", "60", false},
        {"BarWidth=60 ; wide\r", K::Entry, "BarWidth", "60 ; wide", false},
        {"Bar Width \t = \t 60 ", K::Entry, "Bar Width \t", "\t 60", false},
        {"= 60", K::Entry, "", "60", false},
        {"k =", K::Entry, "k", "", false},
        {"k = a = b", K::Entry, "k", "a = b", false},
        {"just words", K::Other, "", "", false},
        {"\xEF\xBB\xBF[HealthBar]", K::Other, "", "", false},
    };
    for (const ClassifyCase& c : cases) {
        const IniLine line = ClassifyIniLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << "line: \"" << c.line << "\"";
        EXPECT_EQ(line.name, c.name) << "line: \"" << c.line << "\"";
        EXPECT_EQ(line.value, c.value) << "line: \"" << c.line << "\"";
        EXPECT_EQ(line.closed, c.closed) << "line: \"" << c.line << "\"";
    }
}

TEST(ParseIniInt, ReadsTheLeadingDecimalNumber) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> expected;
        // Counts from the start of the text, skipped blanks included: six blanks and a 5 give 7.
        // It is 0 when nothing could be read.
        std::size_t end;  // length of what was read
    };
    // Reading stops at the first character that doesn't fit, so "0x20" is 0 with one character
    // read, not 32. Numbers beyond 32 bits are refused rather than clamped, and a sign must stand
    // right before its digit.
    const std::vector<Case> cases = {
        {"12", 12, 2},
        {"12px", 12, 2},
        {"1.9", 1, 1},
        {"0x20", 0, 1},
        {"+7", 7, 2},
        {"-3", -3, 2},
        {" \t\n\v\f\r5", 5, 7},
        {"007", 7, 3},
        {"2147483647", std::numeric_limits<std::int32_t>::max(), 10},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), 11},
        {"2147483648", std::nullopt, 0},
        {"-2147483649", std::nullopt, 0},
        {"99999999999999999999999", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"true", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"+-1", std::nullopt, 0},
        {"- 1", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // 99 is no row's answer, so this also proves that end is written on failure.
        std::size_t end = 99;
        EXPECT_EQ(ParseIniInt(c.text, &end), c.expected) << "text: \"" << c.text << "\"";
        EXPECT_EQ(end, c.end) << "text: \"" << c.text << "\"";
    }
}

TEST(ParseIniFloat, ReadsTheLeadingFloat) {
    struct Case {
        std::string text;
        std::optional<float> expected;
        std::size_t end;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The longest prefix that is a number counts. An incomplete exponent or a bare hex prefix is
    // left unread instead of spoiling the number: "1e" is 1 with length 1, and "0x1.8p-" is 1.5
    // with length 5. Hex exponents are powers of two, so "-0X1.8p1" is -(1.5 * 2) = -3. Values too
    // large or too small for a float, such as 1e99 and 1e-99, are refused, though a written "inf"
    // is accepted.
    const std::vector<Case> cases = {
        {"1.15", 1.15f, 4},
        {"2e1", 20.0f, 3},
        {".5", 0.5f, 2},
        {"-.5", -0.5f, 3},
        {"+2.5", 2.5f, 4},
        {"1,5", 1.0f, 1},
        {"60 ; wide", 60.0f, 2},
        {"  \t7", 7.0f, 4},
        {"0x1p3", 8.0f, 5},
        {"-0X1.8p1", -3.0f, 8},
        {"0x", 0.0f, 1},
        {"0xg", 0.0f, 1},
        {"0x-1p3", 0.0f, 1},  // no sign after the prefix: the 0 before the x
        {"0X-.182", 0.0f, 1},
        {"-0x-1", -0.0f, 2},
        {"0xnan", 0.0f, 1},
        {"0XINF", 0.0f, 1},
        // An exponent takes one sign: the number ends before a "p" with two.
        {"0x1p+-3", 1.0f, 3},
        {"0xEp+-5", 14.0f, 3},
        {"-0x1p+-3", -1.0f, 4},
        {"0x1p-+3", 1.0f, 3},
        {"0x1p+3", 8.0f, 6},
        {"0x1p", 1.0f, 3},
        {"0x1.8p-", 1.5f, 5},
        {"5.", 5.0f, 2},
        {"1e", 1.0f, 1},
        {"1.2.3", 1.2f, 3},
        {"inf", inf, 3},
        {"-INFINITY", -inf, 9},
        {"1e99", std::nullopt, 0},
        {"-1e99", std::nullopt, 0},
        {"1e-99", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"abc", std::nullopt, 0},
        {"--1", std::nullopt, 0},
        {".", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::size_t end = 99;
        EXPECT_EQ(ParseIniFloat(c.text, &end), c.expected) << "text: \"" << c.text << "\"";
        EXPECT_EQ(end, c.end) << "text: \"" << c.text << "\"";
    }
}

// A NaN is unequal to everything, itself included, so it can't sit in the table above and needs
// isnan. Callers must expect one from a settings file.
TEST(ParseIniFloat, AcceptsNan) {
    for (const char* text : {"nan", "NaN", "-nan", "nan(123)"}) {
        // The end pointer may be left out.
        const std::optional<float> value = ParseIniFloat(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(std::isnan(*value)) << text;
    }
}

TEST(ParseIniColor, ReadsArgbWithLowEightBitsEach) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> expected;
        std::size_t end;
    };
    // The order is alpha, red, green, blue, and each number keeps its low eight bits: 300 is 0x12C
    // and becomes 2C, -1 becomes FF and 256 becomes 00. Blanks may come before a number but not
    // before a comma. Four numbers are needed and a fifth is left unread: "1,2,3,4,5" ends at 7.
    // If one number is unreadable, there is no colour at all.
    const std::vector<Case> cases = {
        {"255,0,0,0", 0xFF000000u, 9},
        {"180,20,20,20", 0xB4141414u, 12},
        {"255, 0, 0, 0", 0xFF000000u, 12},  // blanks after commas are fine
        {" 1,2,3,4", 0x01020304u, 8},
        {"+1,+2,+3,+4", 0x01020304u, 11},
        {"1,2,3,4 trailing words", 0x01020304u, 7},
        {"1,2,3,4,5", 0x01020304u, 7},
        {"256,0,0,0", 0x00000000u, 9},
        {"300,0,0,0", 0x2C000000u, 9},
        {"-1,0,0,0", 0xFF000000u, 8},
        {"255 ,0,0,0", std::nullopt, 0},  // nothing may stand before a comma
        {"255,0,0", std::nullopt, 0},
        {"255;0;0;0", std::nullopt, 0},
        {"255,,0,0", std::nullopt, 0},
        {"a,b,c,d", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"99999999999,0,0,0", std::nullopt, 0},  // beyond 32 bits: unreadable
        {"255,0,0,99999999999", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::size_t end = 99;
        const std::optional<D3DCOLOR> color = ParseIniColor(c.text, &end);
        EXPECT_EQ(color, c.expected) << "text: \"" << c.text << "\"";
        EXPECT_EQ(end, c.end) << "text: \"" << c.text << "\"";
    }
}

class TypedReads : public testing::Test {
protected:
    // A source over "[S]" and body; the text lives as long as the fixture.
    IniSource Ini(const std::string& body) {
        texts_.push_back("[S]\n" + body);
        return IniTextSource(texts_.back());
    }
    // A deque keeps its elements in place on push_back, so adding a text doesn't move the earlier
    // ones. A vector could move its strings as it grows.
    std::deque<std::string> texts_;
};

TEST_F(TypedReads, MissingKeysGiveTheirDefaults) {
    // The section is there but empty, so it is the key that is missing.
    const IniSource source = Ini("");
    EXPECT_EQ(ReadIniInt(source, "S", "k", -42), -42);
    EXPECT_EQ(ReadIniFloat(source, "S", "k", 1.15f), 1.15f);
    EXPECT_EQ(ReadIniFloat(source, "S", "k", 0.35f), 0.35f);
    EXPECT_TRUE(ReadIniBool(source, "S", "k", true));
    EXPECT_FALSE(ReadIniBool(source, "S", "k", false));
    EXPECT_EQ(ReadIniColor(source, "S", "k", 0x12345678), 0x12345678u);
}

TEST_F(TypedReads, UnreadableNumbersKeepTheirDefaults) {
    // A key with an empty or unreadable value ends up like a missing key. The last text is a plain
    // number, but too large for 32 bits.
    for (const char* text : {"", "true", "x12", "99999999999"}) {
        EXPECT_EQ(ReadIniInt(Ini(std::string("k = ") + text + "\n"), "S", "k", 9), 9) << text;
    }
    for (const char* text : {"", "on", "x1.5", "1e99"}) {
        EXPECT_EQ(ReadIniFloat(Ini(std::string("k = ") + text + "\n"), "S", "k", 7.5f), 7.5f)
            << text;
    }
    for (const char* text : {"", "yes"}) {
        // Both defaults are tried, since with one alone a fixed answer for "yes" would look the
        // same as the default.
        EXPECT_TRUE(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", true)) << text;
        EXPECT_FALSE(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", false)) << text;
    }
}

TEST_F(TypedReads, BooleansAreNonZeroIntegers) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"0.9", false}, {"00", false}};
    for (const auto& [text, expected] : cases) {
        // The default is the opposite of the expected answer, so a pass means the text was really
        // read. "0.9" is false because the integer reader stops at the point and gives 0.
        EXPECT_EQ(ReadIniBool(Ini(std::string("k = ") + text + "\n"), "S", "k", !expected),
                  expected)
            << text;
    }
}

TEST_F(TypedReads, ColourFallsBackWhenEmptyOrShort) {
    EXPECT_EQ(ReadIniColor(Ini("k =\n"), "S", "k", 0xAABBCCDD), 0xAABBCCDDu);
    // Three numbers give the whole default; the numbers that were read are not mixed with it.
    EXPECT_EQ(ReadIniColor(Ini("k = 1,2,3\n"), "S", "k", 0xAABBCCDD), 0xAABBCCDDu);
    EXPECT_EQ(ReadIniColor(Ini("k = 1,2,3,4\n"), "S", "k", 0xAABBCCDD), 0x01020304u);
}

// The default file's text is committed as it is written: with line feeds
// here, and with CR LF in lumora-check's fixtures, as the plug-in writes it in
// the game (text mode).
TEST(DefaultSettingsText, IsTheCommittedDefaultFile) {
    // A change to the built-in text must be made in both committed files too, or this test fails.
    EXPECT_EQ(TempDir::Read(FixturePath("default.ini")), std::string(DefaultSettingsText));
    EXPECT_EQ(TempDir::Read(LUMORA_CHECK_FIXTURES_DIR "/default.ini"),
              test::WithCrLf(DefaultSettingsText));
}

TEST(DefaultSettingsText, IsSixtyTwoLinesOfAsciiButForTwoRules) {
    const std::string_view text = DefaultSettingsText;
    ASSERT_FALSE(text.empty());
    // 62 line feeds with one at the very end make 62 full lines, and none is left unfinished.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 62);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string_view::npos);

    // ASCII except the two rule lines of 50 U+2550 each (E2 95 90 in UTF-8).
    const std::string rule = "; " + [] {
        std::string r;
        for (int i = 0; i < 50; ++i) r += "\xE2\x95\x90";
        return r;
    }() + "\n";
    // Works on a copy: both rule lines are cut out, and what remains must be plain ASCII.
    std::string rest(text);
    for (int i = 0; i < 2; ++i) {
        const std::size_t at = rest.find(rule);
        // Must stop here when a rule is missing, because erase throws at a position past the end.
        ASSERT_NE(at, std::string::npos);
        rest.erase(at, rule.size());
    }
    for (const char c : rest) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    }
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
    // An existing file is replaced, the user's own values included, so a caller that wants to keep
    // them must check for the file first.
    const std::string path = dir.Write("Lumora.ini", "[HealthBar]\nBarWidth = 1\n");
    WriteDefaultSettingsFile(path);
    EXPECT_EQ(TempDir::Read(path), std::string(DefaultSettingsText));
}

TEST(WriteDefaultSettingsFile, UnwritablePathIsSilentlySkipped) {
    TempDir dir;
    const std::string path = dir.File("no-such-folder/Lumora.ini");
    // The folder doesn't exist and isn't created, so the file can't be opened. The call returns
    // normally, and the read below gives its default because nothing was written.
    WriteDefaultSettingsFile(path);
    EXPECT_EQ(ReadIniString(IniFileSource(path), "HealthBar", "Enabled", "absent"), "absent");
}

}  // namespace
}  // namespace lumora
