/*
 * Feeds scene texts to ReadSceneScript and checks both what it refuses and what it learns. A table
 * of short scenes pins the exact message for each refusal, and the tests after it cover the frame
 * count, the saved names, the compared setting, the summary and the copy that HostScript makes.
 * The last test takes scene names out of the README, reads the files of those names from the
 * source tree and puts them through the same reader, so the README and the scenes can't drift
 * apart unnoticed.
 */
#include "preview/scene_script.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace preview {
namespace {

// A scene and the refusal it has to get. The error starts with ":LINE: " where one line is at
// fault, and with ": " where the scene as a whole lacks something.
struct SceneCase {
    const char* name;
    std::string text;
    std::string error;  // after "scene.txt"; "" when the scene is fine
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class SceneCases : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneCases, CheckedBeforeAnyHostRuns) {
    SceneScript scene;
    std::string whyNot;
    const bool ok = ReadSceneScript(GetParam().text, "scene.txt", scene, whyNot);
    // An empty error doubles as the expected success, so a row can't ask for a refusal without
    // giving its message.
    EXPECT_EQ(ok, GetParam().error.empty());
    EXPECT_EQ(whyNot, GetParam().error.empty() ? "" : "scene.txt" + GetParam().error);
}

const std::string kLoad = "load Lumora.asi\n";

// Save names are compared with their ".png" on: "a" and "a.png" are one name, and "Sheet" is
// refused as Sheet.png. The two rows without a load or a frame can only be judged at the end of
// the text, so their messages carry no line number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneCases,
    ::testing::Values(
        SceneCase{"fine", kLoad + "ped t at 1 2 3 health 5 armour 1\nframe 3\nsave a\n", ""},
        SceneCase{"host_command", kLoad + "reset\nframe\n", ""},
        SceneCase{"comments_and_blanks", "# x\n\n  " + kLoad + "frame # one\n", ""},
        SceneCase{"unknown_command", kLoad + "frame\nexplode t\n",
                  ":3: unknown command \"explode\""},
        SceneCase{"frame_count", kLoad + "frame 0\n", ":2: frame takes [N], N from 1 to 100000"},
        SceneCase{"frame_word", kLoad + "frame ten\n", ":2: frame takes [N], N from 1 to 100000"},
        SceneCase{"save_path", kLoad + "frame\nsave ../out\n",
                  ":3: save takes a plain file name (letters, digits, '-', '_', '.')"},
        SceneCase{"save_own_file", kLoad + "frame\nsave Sheet\n",
                  ":3: save: Sheet.png is the preview's own file; choose another name"},
        SceneCase{"save_twice", kLoad + "frame\nsave a\nsave a.png\n",
                  ":4: save: the scene already names a frame a.png"},
        SceneCase{"save_first", kLoad + "save a\nframe\n", ":2: save: no frame rendered yet"},
        SceneCase{"ped_keyword", kLoad + "ped t helth 5\n",
                  ":2: unexpected \"helth\" (expected at X Y Z, health H, armour A)"},
        SceneCase{"ped_numbers", kLoad + "ped t at 1 2\n", ":2: at takes three numbers"},
        SceneCase{"vehicle_armour", kLoad + "vehicle c armour 5\n",
                  ":2: unexpected \"armour\" (expected at X Y Z, health H)"},
        SceneCase{"camera", kLoad + "camera 0 0\n", ":2: camera takes X Y Z [YAW [FOV]]"},
        SceneCase{"walk", kLoad + "walk t 1 2 3\n",
                  ":2: walk takes ID X Y Z N, N from 1 to 100000"},
        SceneCase{"compare_one_value", kLoad + "compare DamagePopup AnimMode 1\n",
                  ":2: compare takes SECTION KEY and 2 to 9 values"},
        SceneCase{"compare_twice", kLoad + "compare A B 1 2\ncompare A C 1 2\n",
                  ":3: compare: a scene compares one setting only"},
        SceneCase{"no_load", "frame 3\n",
                  ": the scene never loads the plug-in (add a line: load Lumora.asi)"},
        SceneCase{"no_frames", kLoad, ": the scene renders no frames (add a line: frame 30)"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

TEST(SceneScript, LearnsFramesNamesAndTheComparedSetting) {
    // The text has CR LF line ends and an upper-case ASI, and neither may get it refused.
    SceneScript scene;
    std::string whyNot;
    ASSERT_TRUE(
        ReadSceneScript("# modes: six ways\r\ncompare DamagePopup AnimMode 0=up "
                        "2=arc_left 5\r\nload lumora.ASI\r\nframe 4\r\nsave hit\r\n"
                        "walk t 1 2 3 10\r\nframe\r\n",
                        "s.txt", scene, whyNot))
        << whyNot;
    EXPECT_EQ(scene.summary, "six ways");
    // 4 from "frame 4", 10 from the walk's last number and 1 from the bare "frame" make 15.
    EXPECT_EQ(scene.frames, 15);
    EXPECT_EQ(scene.saves, std::vector<std::string>{"hit.png"});
    ASSERT_TRUE(scene.hasCompare);
    // The part after '=' is a label and no part of the value: "2=arc_left" gives the value 2 and
    // the label "AnimMode 2 arc left", with the underscore as a space. A value without a label,
    // such as 5, is shown by key and value alone.
    EXPECT_EQ(scene.compare.values, (std::vector<std::string>{"0", "2", "5"}));
    EXPECT_EQ(scene.compare.labels,
              (std::vector<std::string>{"AnimMode 0 up", "AnimMode 2 arc left", "AnimMode 5"}));

    // The host's copy: the preview's own lines as comments, so that line n
    // of the scene is line n of the copy.
    EXPECT_EQ(HostScript(scene),
              "# modes: six ways\n"
              "# (read by the preview) compare DamagePopup AnimMode 0=up 2=arc_left 5\n"
              "load lumora.ASI\nframe 4\nsave hit\nwalk t 1 2 3 10\nframe\n");
}

// What stands before the first colon is dropped, and later colons stay. A comment that follows a
// command doesn't count, so the last text has no summary.
TEST(SceneScript, SummaryIsTheFirstComment) {
    EXPECT_EQ(SceneSummary("# shootout: hits\n# more\nload x\n"), "hits");
    EXPECT_EQ(SceneSummary("\n#   a plain line  \n"), "a plain line");
    EXPECT_EQ(SceneSummary("# what: it is: this\n"), "it is: this");
    EXPECT_EQ(SceneSummary("load x\n# later\n"), "");
}

// The scenes the README names for players: each "`NAME` (what it shows)" of
// its paragraph that starts "The built-in scenes:".
std::vector<std::string> ScenesNamedInTheReadme() {
    const std::string readme = lumora::test::TempDir::Read(LUMORA_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("The built-in scenes:");
    // The paragraph ends at the first blank line. If none follows, find gives npos, and substr
    // cuts the huge length that results down to the end of the file. Without the heading the
    // paragraph is empty and so is the list.
    const std::string paragraph =
        start == std::string::npos ? "" : readme.substr(start, readme.find("\n\n", start) - start);
    std::vector<std::string> names;
    for (std::size_t open = paragraph.find('`'); open != std::string::npos;
         open = paragraph.find('`', open + 1)) {
        const std::size_t close = paragraph.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string name = paragraph.substr(open + 1, close - open - 1);
        // Only a quoted word followed by " (" is a scene; other quoted words in the paragraph are
        // passed over. At the very end of the paragraph close + 1 equals its size, which compare
        // still allows.
        if (paragraph.compare(close + 1, 2, " (") == 0) names.push_back(name);
        // The search goes on behind the closing quote. Otherwise that quote would be taken for the
        // next opening one, and the text between two names would be read as a name.
        open = close;
    }
    return names;
}

// Every scene the README promises ships with the preview and passes its check.
TEST(SceneScript, TheScenesTheReadmeNamesAreThereAndSound) {
    const std::vector<std::string> names = ScenesNamedInTheReadme();
    // An empty list would let the loop below pass without checking a thing, for instance after the
    // README's heading was reworded.
    ASSERT_GE(names.size(), 1u);
    for (const std::string& name : names) {
        const std::string path = LUMORA_SOURCE_DIR "/tools/preview/scenes/" + name + ".txt";
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        SceneScript scene;
        std::string whyNot;
        EXPECT_TRUE(ReadSceneScript(lumora::test::TempDir::Read(path), path, scene, whyNot))
            << whyNot;
        EXPECT_FALSE(scene.summary.empty()) << path;
        EXPECT_GE(scene.frames, 30) << path;
    }
}

}  // namespace
}  // namespace preview
