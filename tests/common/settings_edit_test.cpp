// The lossless settings writer: each row a file, one change and the text it
// must give, which must also keep the writer's promise (what the plug-in
// reads, which bytes differ) checked as the fuzz target checks it.
#include "common/settings_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/settings_edit_property.h"

namespace tools {
namespace {

// One change to one file. Rows fill the fields by position, so a new field in the middle would
// shift every row.
struct EditCase {
    const char* name;
    std::string text;
    // Section, key and value, in that order. The section's letter case counts: [damagepopup]
    // doesn't serve for DamagePopup, and a second section is added.
    SettingChange change;
    // The whole file after the change, byte for byte, so a lost space, comment or line ending
    // fails the row. An added key is filled with spaces to 20 columns before its equals sign:
    // BarGap gets 14. DamageColorThresholds has 21 letters and gets the one space that is the
    // least.
    std::string expected;
    // How the change was made. Replaced means the entry was there; AddedLine puts the key after
    // the last entry in the first block of its section, ahead of comments and blank lines that
    // follow; AddedSection puts a new header and the key at the end of what the plug-in reads.
    // Unchanged means the value was already the one asked for.
    EditKind kind;
    int line;
};

// Prints the row's name alone, which keeps values of 100000 characters out of failure messages.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Edits : public testing::TestWithParam<EditCase> {};

// Compares the edit with the row's exact text, then puts the same edit through the general
// property check. The first catches a wrong layout, the second a row whose expected text itself
// breaks the writer's promise.
TEST_P(Edits, ChangeOnlyWhatWasAsked) {
    const EditCase& c = GetParam();
    const SettingsEdit edit = ChangeSetting(c.text, c.change);
    // Stops the row here on a refusal, since the text, kind and line are worth comparing only
    // after a successful edit.
    ASSERT_TRUE(edit.ok) << edit.whyNot;
    EXPECT_EQ(edit.text, c.expected);
    EXPECT_EQ(edit.kind, c.kind);
    EXPECT_EQ(edit.line, c.line);
    // The check returns a description of what is broken, so an empty string is a pass and anything
    // else shows up in the failure message.
    EXPECT_EQ(lumora::test::EditPropertyBroken(c.text, c.change, edit), "");
}

// Used by VeryLongLine, which makes the value one character longer: the file must grow by that one
// byte, with the line after it intact.
const std::string kLongValue(100000, 'x');

// The default settings with the first occurrence of one piece replaced. If from isn't there, find
// gives npos and replace throws, so a row can't go on with an unchanged text after the defaults
// are reworded. From should be long enough to pick out the wanted line.
std::string DefaultWith(std::string_view from, std::string_view to) {
    std::string text(lumora::DefaultSettingsText);
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The rows that edit in place show how much of a line is the value. For a number or a colour the
// comment after it stays, but text glued to it goes: "1,5" becomes "1.5", not "1.5,5". A new line
// takes the file's own line ending, and CR LF in an empty file. A file without a final line feed
// still has none afterwards: the ending goes before the added line. A new section is set off by a
// blank line unless one is already there. The line numbers of the last two rows depend on the
// default text and move when lines are added above them.
INSTANTIATE_TEST_SUITE_P(
    Writer, Edits,
    testing::Values(
        EditCase{"InPlaceWithOddSpacing",
                 "[HealthBar]\n  BarWidth   =    60\t \nBarGap=3\n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\n  BarWidth   =    80\t \nBarGap=3\n",
                 EditKind::Replaced,
                 2},
        EditCase{"NoSpacesAroundEquals",
                 "[HealthBar]\nBarWidth=60\n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\nBarWidth=80\n",
                 EditKind::Replaced,
                 2},
        EditCase{"EmptyValue",
                 "[HealthBar]\nBarWidth = \n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\nBarWidth = 80\n",
                 EditKind::Replaced,
                 2},
        EditCase{"CommentAfterNumberStays",
                 "[HealthBar]\nBarWidth = 60 ; wide\n",
                 {"HealthBar", "BarWidth", "80.5"},
                 "[HealthBar]\nBarWidth = 80.5 ; wide\n",
                 EditKind::Replaced,
                 2},
        EditCase{"TextGluedToNumberGoes",
                 "[HealthBar]\nBarWidth = 1,5\n",
                 {"HealthBar", "BarWidth", "1.5"},
                 "[HealthBar]\nBarWidth = 1.5\n",
                 EditKind::Replaced,
                 2},
        EditCase{"CommentAfterColourStays",
                 "[HealthBar]\nColorBorder = 255,0,0,0 # black\n",
                 {"HealthBar", "ColorBorder", "255,1,2,3"},
                 "[HealthBar]\nColorBorder = 255,1,2,3 # black\n",
                 EditKind::Replaced,
                 2},
        // The plug-in would read a comment after a text as part of it.
        EditCase{"TextValueIsReplacedWhole",
                 "[DamagePopup]\nFontName = Arial ; big\n",
                 {"DamagePopup", "FontName", "Tahoma"},
                 "[DamagePopup]\nFontName = Tahoma\n",
                 EditKind::Replaced,
                 2},
        EditCase{"SameValueChangesNothing",
                 "[HealthBar]\nBarWidth = 60 ; wide\n",
                 {"HealthBar", "BarWidth", "60"},
                 "[HealthBar]\nBarWidth = 60 ; wide\n",
                 EditKind::Unchanged,
                 2},
        EditCase{"MissingKeyAfterTheLastEntry",
                 "[HealthBar]\nBarWidth = 60\n; about colours\n\n[DamagePopup]\nBold = 1\n",
                 {"HealthBar", "BarGap", "4"},
                 "[HealthBar]\nBarWidth = 60\nBarGap              = 4\n; about colours\n\n"
                 "[DamagePopup]\nBold = 1\n",
                 EditKind::AddedLine,
                 3},
        EditCase{"MissingKeyInAnEmptySection",
                 "[HealthBar]\n[DamagePopup]\n",
                 {"HealthBar", "BarGap", "4"},
                 "[HealthBar]\nBarGap              = 4\n[DamagePopup]\n",
                 EditKind::AddedLine,
                 2},
        EditCase{"LongKeyTakesOneSpace",
                 "[DamagePopup]\nBold = 1\n",
                 {"DamagePopup", "DamageColorThresholds", "30:255,255,255,255"},
                 "[DamagePopup]\nBold = 1\nDamageColorThresholds = 30:255,255,255,255\n",
                 EditKind::AddedLine,
                 3},
        EditCase{"MissingSectionAtTheEnd",
                 "[HealthBar]\nBarWidth = 60\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[HealthBar]\nBarWidth = 60\n\n[DamagePopup]\nAnimMode            = 4\n",
                 EditKind::AddedSection,
                 5},
        EditCase{"MissingSectionAfterABlankLine",
                 "[HealthBar]\n\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[HealthBar]\n\n[DamagePopup]\nAnimMode            = 4\n",
                 EditKind::AddedSection,
                 4},
        EditCase{"OtherLetterCaseIsAnotherSection",
                 "[damagepopup]\nAnimMode = 1\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[damagepopup]\nAnimMode = 1\n\n[DamagePopup]\nAnimMode            = 4\n",
                 EditKind::AddedSection,
                 5},
        EditCase{"EmptyFile",
                 "",
                 {"DamagePopup", "AnimMode", "4"},
                 "[DamagePopup]\r\nAnimMode            = 4\r\n",
                 EditKind::AddedSection,
                 2},
        // The first entry wins, so the first one changes and the second stays.
        EditCase{"DuplicateKey",
                 "[DamagePopup]\nAnimMode = 1\nAnimMode = 2\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[DamagePopup]\nAnimMode = 4\nAnimMode = 2\n",
                 EditKind::Replaced,
                 2},
        EditCase{"KeyInTheSecondBlockOfItsSection",
                 "[DamagePopup]\nBold = 1\n[HealthBar]\nBarWidth = 80\n[DamagePopup]\n"
                 "AnimMode = 0\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[DamagePopup]\nBold = 1\n[HealthBar]\nBarWidth = 80\n[DamagePopup]\n"
                 "AnimMode = 4\n",
                 EditKind::Replaced,
                 6},
        EditCase{"MissingKeyGoesToTheFirstBlock",
                 "[DamagePopup]\nBold = 1\n[HealthBar]\nBarWidth = 80\n[DamagePopup]\nColor = "
                 "1,2,3,4\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "[DamagePopup]\nBold = 1\nAnimMode            = 4\n[HealthBar]\nBarWidth = "
                 "80\n[DamagePopup]\nColor = 1,2,3,4\n",
                 EditKind::AddedLine,
                 3},
        EditCase{"IndentedHeaderWithoutBracket",
                 "  [DamagePopup\nAnimMode=2\n",
                 {"DamagePopup", "AnimMode", "4"},
                 "  [DamagePopup\nAnimMode=4\n",
                 EditKind::Replaced,
                 2},
        EditCase{"CrLfInPlace",
                 "[HealthBar]\r\nBarWidth = 60\r\n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\r\nBarWidth = 80\r\n",
                 EditKind::Replaced,
                 2},
        EditCase{"CrLfAddedLineAndSection",
                 "[HealthBar]\r\nBarWidth = 60\r\n",
                 {"VehiclePopup", "MaxDist", "10"},
                 "[HealthBar]\r\nBarWidth = 60\r\n\r\n[VehiclePopup]\r\nMaxDist             = "
                 "10\r\n",
                 EditKind::AddedSection,
                 5},
        EditCase{"LfFileGetsLf",
                 "[HealthBar]\nBarWidth = 60\n",
                 {"HealthBar", "BarGap", "1"},
                 "[HealthBar]\nBarWidth = 60\nBarGap              = 1\n",
                 EditKind::AddedLine,
                 3},
        // The mark belongs to the first line: a header there is no header.
        EditCase{"ByteOrderMarkStays",
                 "\xEF\xBB\xBF; mine\n[HealthBar]\nBarWidth = 60\n",
                 {"HealthBar", "BarWidth", "80"},
                 "\xEF\xBB\xBF; mine\n[HealthBar]\nBarWidth = 80\n",
                 EditKind::Replaced,
                 3},
        EditCase{"ByteOrderMarkHidesTheHeader",
                 "\xEF\xBB\xBF[HealthBar]\nBarWidth = 60\n",
                 {"HealthBar", "BarWidth", "80"},
                 "\xEF\xBB\xBF[HealthBar]\nBarWidth = 60\n\n[HealthBar]\nBarWidth            = "
                 "80\n",
                 EditKind::AddedSection,
                 5},
        // What follows a Ctrl-Z is never read, so nothing is written there.
        EditCase{"CtrlZInTheMiddle",
                 "[HealthBar]\r\nBarGap = 3\r\n\x1A\r\nBarWidth = 60\r\n[DamagePopup]\r\n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\r\nBarGap = 3\r\nBarWidth            = 80\r\n\x1A\r\nBarWidth = "
                 "60\r\n[DamagePopup]\r\n",
                 EditKind::AddedLine,
                 3},
        EditCase{"CtrlZCutsTheLastEntry",
                 "[HealthBar]\nBarGap = 3\x1A junk\n",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\nBarGap = 3\nBarWidth            = 80\x1A junk\n",
                 EditKind::AddedLine,
                 3},
        EditCase{"CtrlZBeforeAMissingSection",
                 "[HealthBar]\nBarGap = 3\n\x1A[DamagePopup]\n",
                 {"DamagePopup", "Bold", "0"},
                 "[HealthBar]\nBarGap = 3\n\n[DamagePopup]\nBold                = "
                 "0\n\x1A[DamagePopup]\n",
                 EditKind::AddedSection,
                 5},
        EditCase{"NoFinalLineFeedInPlace",
                 "[HealthBar]\nBarWidth = 60",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\nBarWidth = 80",
                 EditKind::Replaced,
                 2},
        EditCase{"NoFinalLineFeedAddedLine",
                 "[HealthBar]\r\nBarWidth = 60",
                 {"HealthBar", "BarGap", "1"},
                 "[HealthBar]\r\nBarWidth = 60\r\nBarGap              = 1",
                 EditKind::AddedLine,
                 3},
        EditCase{"NoFinalLineFeedAddedSection",
                 "[HealthBar]\nBarWidth = 60",
                 {"VehiclePopup", "Enabled", "0"},
                 "[HealthBar]\nBarWidth = 60\n\n[VehiclePopup]\nEnabled             = 0",
                 EditKind::AddedSection,
                 5},
        // A line feed after a carriage return would make a CR LF in a file
        // of LF lines: new lines go before it.
        EditCase{"LoneCarriageReturnAtTheEnd",
                 "[HealthBar]\nBarGap = 3\r",
                 {"HealthBar", "BarWidth", "80"},
                 "[HealthBar]\nBarGap = 3\nBarWidth            = 80\r",
                 EditKind::AddedLine,
                 3},
        EditCase{"LoneCarriageReturnBeforeCtrlZ",
                 "[A]\nk = 1\r\x1A",
                 {"HealthBar", "BarWidth", "80"},
                 "[A]\nk = 1\n\n[HealthBar]\nBarWidth            = 80\r\x1A",
                 EditKind::AddedSection,
                 5},
        EditCase{"VeryLongLine",
                 "[DamagePopup]\nFontName = " + kLongValue + "\nBold = 1\n",
                 {"DamagePopup", "FontName", kLongValue + "y"},
                 "[DamagePopup]\nFontName = " + kLongValue + "y\nBold = 1\n",
                 EditKind::Replaced,
                 2},
        EditCase{"TheDefaultFile",
                 std::string(lumora::DefaultSettingsText),
                 {"DamagePopup", "Duration", "0.8"},
                 DefaultWith("Duration            = 1.2", "Duration            = 0.8"),
                 EditKind::Replaced,
                 36},
        EditCase{"TheDefaultFileNewKeyBeforeTheFramedHeading",
                 std::string(lumora::DefaultSettingsText),
                 {"DamagePopup", "Shadow", "1"},
                 DefaultWith("KillColor           = 255,255,20,20\n",
                             "KillColor           = 255,255,20,20\nShadow              = 1\n"),
                 EditKind::AddedLine,
                 48}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// Holds no text and no reason: the rows share one small file, and the test asks just that some
// reason is given.
struct RefusedCase {
    const char* name;
    SettingChange change;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// A class of its own because a GoogleTest fixture takes one parameter type, and these rows aren't
// EditCases.
class Refused : public testing::TestWithParam<RefusedCase> {};

// What the plug-in couldn't read back is not written at all.
TEST_P(Refused, LeavesTheTextWithAReason) {
    // The file has the section and the key most rows name, so the refusal comes from the one bad
    // character and not from something that is absent.
    const SettingsEdit edit = ChangeSetting("[DamagePopup]\nFontName = Arial\n", GetParam().change);
    EXPECT_FALSE(edit.ok);
    EXPECT_FALSE(edit.whyNot.empty());
    // The reason must fit on one line even when the value refused has a line feed in it, as in the
    // LineFeed row.
    EXPECT_EQ(edit.whyNot.find('\n'), std::string::npos);
}

// Written out, these would come back as something else. A line feed would start another line, a
// Ctrl-Z would end what is read, and a carriage return at the end would join the line feed after
// it and vanish as part of the line ending. An equals sign in a key leaves two places to split the
// line, and a bracket in a section's name could close the header early.
INSTANTIATE_TEST_SUITE_P(
    Writer, Refused,
    testing::Values(RefusedCase{"LeadingSpace", {"DamagePopup", "FontName", " Arial"}},
                    RefusedCase{"TrailingTab", {"DamagePopup", "FontName", "Arial\t"}},
                    RefusedCase{"TrailingCarriageReturn", {"DamagePopup", "FontName", "Arial\r"}},
                    RefusedCase{"LineFeed", {"DamagePopup", "FontName", "Ari\nal"}},
                    RefusedCase{"CtrlZ", {"DamagePopup", "FontName", "Ari\x1A"}},
                    RefusedCase{"KeyWithEquals", {"DamagePopup", "Font=Name", "x"}},
                    RefusedCase{"KeyLikeAComment", {"DamagePopup", ";FontName", "x"}},
                    RefusedCase{"KeyWithTrailingSpace", {"DamagePopup", "FontName ", "x"}},
                    RefusedCase{"SectionWithBracket", {"Damage]Popup", "FontName", "x"}}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Each type's text reads back, through the plug-in's own conversions, as
// exactly the value written.
TEST(ValueTexts, ReadBackAsTheSameValue) {
    // Values where a text can go wrong: decimals with no exact binary form, a negative zero, the
    // smallest denormal (1e-45), the largest float and both infinities. 16777217 is one past what
    // a float holds exactly, so the array really has 16777216.
    const float floats[] = {0.35f,
                            1.15f,
                            -0.0f,
                            1e20f,
                            1e-45f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            16777217.0f};
    for (const float value : floats) {
        const std::string text = FloatValueText(value);
        std::size_t end = 0;
        const std::optional<float> read = lumora::ParseIniFloat(text, &end);
        // Must end the test on a failed read, because the next line looks into the optional.
        ASSERT_TRUE(read) << text;
        // Compares the bits, as == would take 0 for -0.
        EXPECT_EQ(std::memcmp(&*read, &value, sizeof value), 0) << text;
        // The parser reports where it stopped; stopping early would mean that part of the text
        // isn't read as the number.
        EXPECT_EQ(end, text.size()) << text;
    }
    // The text is short as well as exact: not 0.349999994, and no ".0" after a whole number.
    EXPECT_EQ(FloatValueText(0.35f), "0.35");
    EXPECT_EQ(FloatValueText(60.0f), "60");
    // A NaN is tested apart from the others: it isn't equal even to itself, and its bits needn't
    // survive the trip through text.
    EXPECT_TRUE(std::isnan(
        *lumora::ParseIniFloat(FloatValueText(std::numeric_limits<float>::quiet_NaN()))));

    // The lowest value matters because its magnitude, 2147483648, doesn't fit in the same type:
    // reading the digits first and negating afterwards would overflow.
    for (const std::int32_t value : {0, -1, 400, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(lumora::ParseIniInt(IntValueText(value)), value);
    }
    EXPECT_EQ(BoolValueText(true), "1");
    EXPECT_EQ(BoolValueText(false), "0");
    // The highest byte is written first: 0xB4 is 180, and each 0x14 is 20.
    EXPECT_EQ(ColorValueText(0xB4141414), "180,20,20,20");
    // The four bytes differ (1, 255, 128 and 0), so two that changed places would show.
    EXPECT_EQ(lumora::ParseIniColor(ColorValueText(0x01FF8000)), 0x01FF8000u);

    // The second threshold has a fraction and the second colour ends in 0x8C00, which must come
    // out as 140,0. Reading the text back must give equal entries in the same order.
    const std::vector<lumora::ColorThreshold> list = {{30.0f, 0xFFFFFFFF}, {80.5f, 0xFFFF8C00}};
    EXPECT_EQ(ColorListValueText(list), "30:255,255,255,255 | 80.5:255,255,140,0");
    std::vector<lumora::ColorThreshold> read;
    lumora::ParseColorThresholds(ColorListValueText(list), read);
    EXPECT_EQ(read, list);
}

// The plug-in's lines, in the file's bytes.
TEST(SettingsLines, FollowWindowsTextMode) {
    // The literal is split after \x1A because e is a hex digit too: written together, the escape
    // would take it in and no longer be a Ctrl-Z.
    const std::string text =
        "a\r\nb\r\r\nc\nd\x1A"
        "e\nf";
    const std::vector<SettingsLine> lines = ReadSettingsLines(text);
    // Four lines, not six: the Ctrl-Z ends the text right after d, so "e" and "f" aren't lines at
    // all.
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> read;
    for (const SettingsLine& line : lines) {
        // Begin and end are offsets into the original bytes, with the line ending left out. An
        // edit can therefore be made in the file's own text without converting it first.
        read.push_back(text.substr(line.begin, line.end - line.begin));
    }
    // One carriage return belongs to the line feed after it; the other in "b\r\r\n" is part of the
    // line.
    EXPECT_EQ(read, (std::vector<std::string>{"a", "b\r", "c", "d"}));
    // The same rules give one converted text: "b\r\r\n" loses a single carriage return and becomes
    // "b\r\n", and nothing from the Ctrl-Z on is kept.
    EXPECT_EQ(AsWindowsTextMode(text), "a\nb\r\nc\nd");
    // The first line ending decides for a file that mixes them. A text that has none gets CR LF,
    // which is also what the EmptyFile row expects.
    EXPECT_EQ(LineEnding("a\nb\r\n"), "\n");
    EXPECT_EQ(LineEnding("a\r\nb\n"), "\r\n");
    EXPECT_EQ(LineEnding("a"), "\r\n");
}

}  // namespace
}  // namespace tools
