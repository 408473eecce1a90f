// The preview's private settings change one key; the plug-in's own reader
// must then read the new value, and every other key as before.
#include "preview/ini_edit.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace preview {
namespace {

// The edit is the same in every case: AnimMode in DamagePopup becomes 4.
struct EditCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class IniEdits : public ::testing::TestWithParam<EditCase> {};

// The exact text is compared first, then the plug-in's reader is run on it, so the expected texts
// are themselves proved to have the wanted effect.
TEST_P(IniEdits, GoWhereThePluginLooksFirst) {
    const EditCase& c = GetParam();
    const std::string edited = WithIniValue(c.text, "DamagePopup", "AnimMode", "4");
    EXPECT_EQ(edited, c.expected);
    lumora::test::TempDir dir;
    const std::string path = dir.Write("Lumora.ini", edited);
    EXPECT_EQ(lumora::ReadIniString(lumora::IniFileSource(path), "DamagePopup", "AnimMode", "none"),
              "4");
    // A case that mentions BarWidth must set it to 80 under HealthBar, since that is the only
    // value expected back.
    EXPECT_EQ(lumora::ReadIniString(lumora::IniFileSource(path), "HealthBar", "BarWidth", "none"),
              c.text.find("BarWidth") == std::string::npos ? "none" : "80");
}

// The new line goes straight below the first matching header. An old AnimMode line may stay,
// because the reader takes the first one it meets. A missing section is added at the end after a
// blank line, which is why the empty file's result starts with a line break; a last line without
// an ending gets one first, so the header doesn't run into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEdits,
    ::testing::Values(
        EditCase{"key_already_there", "[HealthBar]\nBarWidth = 80\n[DamagePopup]\nAnimMode = 1\n",
                 "[HealthBar]\nBarWidth = 80\n[DamagePopup]\nAnimMode = 4\nAnimMode = 1\n"},
        EditCase{"crlf_lines_stay_crlf", "[DamagePopup]\r\nFontSize = 18\r\n",
                 "[DamagePopup]\r\nAnimMode = 4\r\nFontSize = 18\r\n"},
        EditCase{"indented_header_without_bracket", "  [DamagePopup\nAnimMode=2\n",
                 "  [DamagePopup\nAnimMode = 4\nAnimMode=2\n"},
        EditCase{"section_split_in_two",
                 "[DamagePopup]\nColor = 1,2,3,4\n[HealthBar]\nBarWidth = 80\n[DamagePopup]\n"
                 "AnimMode = 0\n",
                 "[DamagePopup]\nAnimMode = 4\nColor = 1,2,3,4\n[HealthBar]\nBarWidth = 80\n"
                 "[DamagePopup]\nAnimMode = 0\n"},
        EditCase{"no_such_section", "[HealthBar]\nBarWidth = 80",
                 "[HealthBar]\nBarWidth = 80\n\n[DamagePopup]\nAnimMode = 4\n"},
        EditCase{"other_case_is_another_section", "[damagepopup]\nAnimMode = 1\n",
                 "[damagepopup]\nAnimMode = 1\n\n[DamagePopup]\nAnimMode = 4\n"},
        EditCase{"empty_file", "", "\n[DamagePopup]\nAnimMode = 4\n"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

}  // namespace
}  // namespace preview
