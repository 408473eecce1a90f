// lumora-check's parts in process: the keys it learns from the loader, the
// observer that tells it, reading a file as Windows' text mode does,
// suggestions and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <type_traits>

#include "check/game_folder.h"
#include "check/game_report.h"
#include "check/load_report.h"
#include "check/nearest.h"
#include "check/options.h"
#include "check/run_check.h"
#include "check/settings_bytes.h"
#include "check/text_format.h"
#include "common/settings_edit.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/usage_options.h"

namespace check::test {
namespace {

struct DefaultEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The entries of the file the plug-in writes, read line by line with the
// reader's own line classifier.
std::vector<DefaultEntry> DefaultFileEntries() {
    std::vector<DefaultEntry> entries;
    lumora::IniTextLines text{lumora::DefaultSettingsText};
    const lumora::IniLineSource lines = lumora::IniTextLineSource(text);
    std::string line;
    std::string section;
    while (lines.next(lines.state, line)) {
        const lumora::IniLine parsed = lumora::ClassifyIniLine(line);
        if (parsed.kind == lumora::IniLineKind::Header) {
            section.assign(parsed.name);
        } else if (parsed.kind == lumora::IniLineKind::Entry) {
            entries.push_back({section, std::string(parsed.name), std::string(parsed.value)});
        }
    }
    return entries;
}

// The loader is the list of keys. It reads exactly the entries of the default
// file, section by section, in the file's order.
TEST(LoaderKeys, AreTheEntriesOfTheDefaultFileInOrder) {
    std::vector<std::pair<std::string, std::string>> inFile;
    for (const DefaultEntry& entry : DefaultFileEntries()) {
        inFile.emplace_back(entry.section, entry.key);
    }
    std::vector<std::pair<std::string, std::string>> loaded;
    for (const KeyOutcome& key : LoaderKeys()) {
        loaded.emplace_back(key.section, key.key);
    }
    EXPECT_EQ(loaded, inFile);
    EXPECT_EQ(loaded.size(), 43u);
    EXPECT_EQ(LoaderSections(),
              (std::vector<std::string>{"HealthBar", "DamagePopup", "VehiclePopup"}));
}

TEST(LoaderKeys, CarryTheirBounds) {
    std::map<std::string, std::pair<double, double>> bounds;
    for (const KeyOutcome& key : LoaderKeys()) {
        if (key.bounded) {
            bounds[key.section + "." + key.key] = {key.lo, key.hi};
        }
    }
    const std::map<std::string, std::pair<double, double>> expected = {
        {"DamagePopup.OutlineSize", {0, 4}},
        {"DamagePopup.AnimMode", {0, 5}},
        {"DamagePopup.PopupScaleIn", {0, 1}},
        {"DamagePopup.PopupScaleOut", {0, 1}},
        {"DamagePopup.PopupScaleStartSize", {0.01f, 4}},
        {"DamagePopup.PopupScaleEndSize", {0.01f, 4}},
        {"VehiclePopup.FontSize", {6, 72}},
    };
    EXPECT_EQ(bounds, expected);
}

// Every field of the three records as text; floats by their bits, so a NaN
// the file asked for compares equal to itself.
std::string Dump(const lumora::HealthBarConfig& h, const lumora::DamagePopupConfig& d,
                 const lumora::VehiclePopupConfig& v) {
    std::string out;
    const auto add = [&out](auto value) {
        if constexpr (std::is_same_v<decltype(value), float>) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            out += std::to_string(bits) + " ";
        } else if constexpr (std::is_same_v<decltype(value), std::string>) {
            out += value + "|";
        } else {
            out += std::to_string(value) + " ";
        }
    };
    for (const auto value : {h.Enabled}) add(value);
    for (const float value : {h.BarWidth, h.BarHeight, h.Border, h.BarGap, h.OffsetX, h.OffsetY,
                              h.HeadZ, h.MaxDist, h.FadeStart, h.BlinkThreshold}) {
        add(value);
    }
    for (const D3DCOLOR value : {h.ColorBorder, h.ColorBackground, h.ColorHpHigh, h.ColorHpMed,
                                 h.ColorHpLow, h.ColorOverheal, h.ColorArmor}) {
        add(value);
    }
    add(h.BlinkPeriodMs);
    add(d.Enabled);
    add(d.FontName);
    for (const std::int32_t value : {d.FontSize, d.OutlineSize, d.AnimMode}) add(value);
    for (const bool value : {d.Bold, d.DistanceScale, d.UseColorThresholds}) add(value);
    for (const D3DCOLOR value : {d.Color, d.OutlineColor, d.KillColor}) add(value);
    for (const float value : {d.FloatSpeed, d.DurationMs, d.OffsetY, d.PopupScaleIn,
                              d.PopupScaleOut, d.PopupScaleStartSize, d.PopupScaleEndSize}) {
        add(value);
    }
    for (const lumora::ColorThreshold& entry : d.DamageColorThresholds) {
        add(entry.MaxDamage);
        add(entry.Color);
    }
    add(v.Enabled);
    add(v.Color);
    add(v.FontSize);
    add(v.MinDamage);
    add(v.MaxDist);
    return out;
}

// Watching a load changes nothing in it, whatever the file holds.
TEST(Observer, LeavesEveryFixtureLoadAsItWas) {
    const lumora::SettingsObserver observer{[](void*, const lumora::SettingRead&) {},
                                            [](void*, const lumora::ThresholdRead&) {}, nullptr};
    for (const std::string& name : FixtureNames()) {
        SettingsBytes bytes;
        std::string whyNot;
        ASSERT_TRUE(
            ReadSettingsFile(std::string(LUMORA_CHECK_FIXTURES_DIR) + "/" + name, bytes, whyNot))
            << name;
        const lumora::IniSource source = lumora::IniTextSource(bytes.text);
        lumora::HealthBarConfig a1, a2;
        lumora::DamagePopupConfig b1, b2;
        lumora::VehiclePopupConfig c1, c2;
        lumora::LoadSettingsFrom(source, a1, b1, c1);
        lumora::LoadSettingsFrom(source, a2, b2, c2, &observer);
        EXPECT_EQ(Dump(a1, b1, c1), Dump(a2, b2, c2)) << name;
    }
}

// What the observer hears agrees with what the loader stored.
TEST(Observer, ToldValuesAreTheStoredOnes) {
    const LoadReport report = ExplainLoad(lumora::IniTextSource(
        "[HealthBar]\nBarWidth = 80\nColorBorder = 1,2,3,4\nColorArmor = 1,2\n"
        "[DamagePopup]\nFontName = Tahoma\nOutlineSize = 9\nDuration = 0.5\n"
        "PopupScaleOut = nan\nDamageColorThresholds = 9:1,2,3,4 | x:1,2,3,4 | 3:5,6,7,8\n"));
    std::map<std::string, const KeyOutcome*> keys;
    for (const KeyOutcome& key : report.keys) {
        keys[key.section + "." + key.key] = &key;
    }
    using lumora::SettingOrigin;
    EXPECT_EQ(keys["HealthBar.BarWidth"]->origin, SettingOrigin::File);
    EXPECT_EQ(keys["HealthBar.BarWidth"]->used, 80.0);
    EXPECT_EQ(keys["HealthBar.BarHeight"]->origin, SettingOrigin::Missing);
    EXPECT_EQ(keys["HealthBar.BarHeight"]->used, 7.0);
    EXPECT_EQ(keys["HealthBar.ColorBorder"]->color, 0x01020304u);
    EXPECT_EQ(keys["HealthBar.ColorArmor"]->origin, SettingOrigin::FallbackColor);
    EXPECT_EQ(keys["HealthBar.ColorArmor"]->color, 0xFFC8DCFFu);
    EXPECT_EQ(keys["DamagePopup.FontName"]->stored, "Tahoma");
    EXPECT_EQ(keys["DamagePopup.OutlineSize"]->origin, SettingOrigin::Clamped);
    EXPECT_EQ(keys["DamagePopup.OutlineSize"]->read, 9.0);
    EXPECT_EQ(keys["DamagePopup.OutlineSize"]->used, 4.0);
    EXPECT_EQ(keys["DamagePopup.Duration"]->used, 0.5) << "the key's own unit, seconds";
    EXPECT_EQ(keys["DamagePopup.PopupScaleOut"]->origin, SettingOrigin::Unreadable);
    EXPECT_FLOAT_EQ(static_cast<float>(keys["DamagePopup.PopupScaleOut"]->used), 0.55f);

    ASSERT_EQ(report.thresholds.size(), 3u);
    EXPECT_EQ(report.thresholds[1].verdict, lumora::ThresholdVerdict::BoundUnreadable);
    ASSERT_EQ(report.table.size(), 2u);
    EXPECT_EQ(report.table[0].MaxDamage, 3.0f) << "sorted, as the plug-in uses it";
}

struct TextModeCase {
    const char* name;
    std::string raw;
    std::string text;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const TextModeCase& c, std::ostream* os) { *os << c.name; }

class TextMode : public testing::TestWithParam<TextModeCase> {};

TEST_P(TextMode, ReadsAsWindowsDoes) {
    EXPECT_EQ(tools::AsWindowsTextMode(GetParam().raw), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Check, TextMode,
    testing::Values(TextModeCase{"CrLfIsALineFeed", "a\r\nb\r\n", "a\nb\n"},
                    TextModeCase{"LoneCrStays", "a\rb\n\r", "a\rb\n\r"},
                    TextModeCase{"CrCrLfKeepsOneCr", "a\r\r\n", "a\r\n"},
                    TextModeCase{"CtrlZEndsTheText",
                                 "a\n\x1A"
                                 "b\n",
                                 "a\n"},
                    TextModeCase{"CtrlZBetweenCrAndLf", "a\r\x1A\n", "a\r"},
                    TextModeCase{"ZeroBytesStay", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<TextModeCase>& info) { return info.param.name; });

TEST(SettingsBytes, KeepTheRawBytesAndWhereCtrlZIs) {
    const lumora::test::TempDir folder;
    SettingsBytes bytes;
    std::string whyNot;
    ASSERT_TRUE(ReadSettingsFile(folder.Write("z.ini", "[A]\r\n\x1Ak=v\r\n"), bytes, whyNot));
    EXPECT_EQ(bytes.raw, "[A]\r\n\x1Ak=v\r\n");
    EXPECT_EQ(bytes.text, "[A]\n");
    EXPECT_EQ(bytes.endOfFile, 5u);
}

TEST(NearestName, GuessesTyposAndLetterCaseOnly) {
    const std::vector<std::string> keys = {"BarWidth", "BarHeight", "Border", "BarGap",
                                           "OffsetX",  "OffsetY",   "Enabled"};
    const std::vector<std::tuple<const char*, std::optional<std::string>>> cases = {
        {"BarWidht", "BarWidth"},  // two letters swapped
        {"BarWith", "BarWidth"},   // one left out
        {"barwidth", "BarWidth"},  // letter case
        {"Bordr", "Border"},       // short: one typo
        {"Bordxx", std::nullopt},  // short: two are too many
        {"OffsetZ", "OffsetX"},    // one changed: the first of equals
        {"Speed", std::nullopt},   // nothing near
        {"Gap", std::nullopt},     // very short names get no guess
    };
    for (const auto& [name, nearest] : cases) {
        EXPECT_EQ(NearestName(name, keys), nearest) << name;
    }
}

TEST(Options, ReadTheCommandLine) {
    Options options;
    std::string whyNot;
    ASSERT_TRUE(ParseOptions({}, options, whyNot));
    EXPECT_EQ(options.file, "Lumora.ini");
    ASSERT_TRUE(ParseOptions({"--json", "--", "--odd.ini"}, options, whyNot));
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.file, "--odd.ini");
    Options joined;
    ASSERT_TRUE(ParseOptions({"--status-file=s.txt", "x.ini"}, joined, whyNot));
    EXPECT_EQ(joined.statusFile, "s.txt");
    EXPECT_EQ(joined.file, "x.ini");
    EXPECT_TRUE(joined.fileGiven);
}

// With --game, wherever it stands, the first name is the folder and a
// second one the settings file.
TEST(Options, GameTakesAFolderThenAFile) {
    std::string whyNot;
    Options none;
    ASSERT_TRUE(ParseOptions({"--game"}, none, whyNot));
    EXPECT_TRUE(none.game);
    EXPECT_EQ(none.gameFolder, ".");
    EXPECT_FALSE(none.fileGiven);
    Options both;
    ASSERT_TRUE(ParseOptions({"D:\\SA", "--game", "mine.ini"}, both, whyNot));
    EXPECT_EQ(both.gameFolder, "D:\\SA");
    EXPECT_EQ(both.file, "mine.ini");
    EXPECT_TRUE(both.fileGiven);
}

// No settings check reports an error yet; the first one must ask the player
// to act, in the file's report and in the game folder's that holds it, and
// each severity counts once, as what it is.
TEST(Tally, CountsAnErrorInTheSettingsAsAnError) {
    const CheckKind anError{"an-error", Severity::Error, "a check still to come"};
    Report settings;
    settings.path = "Lumora.ini";
    settings.findings = {{&anError, 0, 0, 0, "the first error", ""},
                         {Kind("thresholds-unused"), 0, 0, 0, "an info", ""}};
    EXPECT_EQ(ExitStatus(settings), 1);
    EXPECT_NE(TextReport(settings).find("Lumora.ini: 1 error, 0 warnings, 1 info: the plug-in "
                                        "doesn't do all that the file says"),
              std::string::npos)
        << TextReport(settings);
    const nlohmann::json json = nlohmann::json::parse(JsonReport(settings));
    EXPECT_EQ(json["status"], 1);
    EXPECT_EQ(json["errors"], 1);
    EXPECT_EQ(json["infos"], 1);

    GameReport game;
    game.folder = "/SA";
    game.findings = {{Kind("settings-missing"), "Lumora.ini", "an info of its own", ""}};
    game.settings = {settings};
    EXPECT_EQ(GameExitStatus(game), 1);
    const nlohmann::json gameJson = nlohmann::json::parse(JsonGameReport(game));
    EXPECT_EQ(gameJson["errors"], 1);
    EXPECT_EQ(gameJson["warnings"], 0);
    EXPECT_EQ(gameJson["infos"], 2);
    EXPECT_NE(TextGameReport(game).find("1 error, 0 warnings, 2 infos: Lumora won't show"),
              std::string::npos)
        << TextGameReport(game);
}

// The usage describes each option, and no other, but --status-file: that
// one is for the tests, which run the Windows build under an emulator.
TEST(Options, UsageDescribesEachOne) {
    Options options;
    std::set<std::string> read = lumora::test::RecordedOptions(OptionRecords(options));
    read.erase("status-file");
    EXPECT_EQ(lumora::test::UsageOptions(kUsage), read);
}

// The findings a README's tables name, sorted: in README.md the rows of each
// table headed "| finding |", with the severity in brackets after the name
// (none for a warning); in README.txt the rows of each list after a line
// ending "means:", up to the blank line after it.
std::vector<std::pair<std::string, std::string>> ReadmeFindings(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> findings;
    bool inTable = false;
    std::size_t rows = 0;
    for (const std::string& line : SplitLines(lumora::test::TempDir::Read(path))) {
        if (line.rfind("| finding |", 0) == 0 || line.ends_with("means:")) {
            inTable = true;
            rows = 0;
        } else if (line.empty() ? rows > 0 : line[0] != '|' && line[0] != ' ') {
            inTable = false;
        } else if (inTable && line.rfind("| `", 0) == 0) {
            const std::size_t end = line.find('`', 3);
            const std::string after = line.substr(end + 1, line.find('|', end) - end - 1);
            const std::string severity = after.rfind(" (error", 0) == 0  ? "error"
                                         : after.rfind(" (info", 0) == 0 ? "info"
                                                                         : "warning";
            findings.emplace_back(line.substr(3, end - 3), severity);
            ++rows;
        } else if (inTable && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            findings.emplace_back(line.substr(2, line.find(' ', 2) - 2), "");
            ++rows;
        }
    }
    std::sort(findings.begin(), findings.end());
    return findings;
}

// Both READMEs tell every kind of finding the checker has, and no other; the
// players' README.md gives each its severity.
TEST(PlayersReadme, ListsEveryKindOfFinding) {
    for (const char* readme : {"/README.md", "/packaging/README.txt"}) {
        const bool withSeverity = std::string(readme) == "/README.md";
        std::vector<std::pair<std::string, std::string>> kinds;
        for (const CheckKind& kind : CheckKinds()) {
            kinds.emplace_back(kind.name, withSeverity ? SeverityName(kind.severity) : "");
        }
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(ReadmeFindings(std::string(LUMORA_SOURCE_DIR) + readme), kinds) << readme;
    }
}

// The players' README.txt lists every key the loader reads, in its section,
// with the value of the shipped Lumora.ini and, for a bounded key, its range.
TEST(PlayersReadme, ListsEveryKeyWithItsValueAndRange) {
    const std::vector<std::string> readme =
        SplitLines(lumora::test::TempDir::Read(LUMORA_SOURCE_DIR "/packaging/README.txt"));
    std::map<std::pair<std::string, std::string>, std::string> shipped;
    for (const DefaultEntry& entry : DefaultFileEntries()) {
        shipped[{entry.section, entry.key}] = entry.value;
    }
    for (const KeyOutcome& key : LoaderKeys()) {
        std::size_t at = 0;
        while (at < readme.size() && readme[at].rfind("[" + key.section + "]  ", 0) != 0) {
            ++at;
        }
        while (at < readme.size() && readme[at].rfind("  " + key.key + " ", 0) != 0) {
            ++at;
        }
        ASSERT_LT(at, readme.size()) << key.section << " " << key.key << " is not in README.txt";
        const std::string row = readme[at];
        const std::size_t value = row.find_first_not_of(' ', 2 + key.key.size());
        const std::string& expected = shipped[{key.section, key.key}];
        EXPECT_EQ(row.substr(value, expected.size()), expected) << row;
        EXPECT_TRUE(value + expected.size() == row.size() ||
                    row.compare(value + expected.size(), 2, "  ") == 0)
            << row;
        if (key.bounded) {
            std::string paragraph = row;
            for (std::size_t next = at + 1;
                 next < readme.size() && readme[next].rfind("          ", 0) == 0; ++next) {
                paragraph += " " + readme[next];
            }
            const std::string range =
                NumberText(key.type, key.lo) + " to " + NumberText(key.type, key.hi);
            EXPECT_NE(paragraph.find(range), std::string::npos) << key.key << ": " << range;
        }
    }
}

}  // namespace
}  // namespace check::test
