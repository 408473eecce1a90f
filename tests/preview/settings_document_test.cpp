// The file the editor edits: every change through the lossless writer, undo
// and redo giving back the bytes exactly, a drag of one control as one step,
// defaults written without touching the player's comments, and saves from
// outside taken in as steps of their own.
#include "preview/settings_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "preview/editor_controls.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace preview {
namespace {

using lumora::test::TempDir;
using std::chrono::milliseconds;

// A player's file: comments of their own, odd spacing, a repeated key,
// CR LF line ends and no line end at the very end.
const char* const kPlayersFile =
    "; my settings -- do not lose this comment\r\n"
    "[HealthBar]\r\n"
    "BarWidth=90   ; wide\r\n"
    "  ColorHpHigh = 255,0,255,0\r\n"
    "BarWidth = 10\r\n"
    "\r\n"
    "[DamagePopup]\r\n"
    "; the font I like\r\n"
    "FontName    =   Verdana";

// Writes the bytes to a file and opens that, so the tests start from the same path as a real file.
// The check is an EXPECT because an ASSERT can't be used in a function that returns a value.
SettingsDocument Opened(const TempDir& dir, const std::string& bytes) {
    SettingsDocument document;
    std::string whyNot;
    EXPECT_TRUE(OpenDocument(dir.Write("Lumora.ini", bytes), document, whyNot)) << whyNot;
    return document;
}

// Looks the value up in the document's report and not in its text, which shows whether the report
// was worked out anew after a change. ADD_FAILURE doesn't leave the function, so a key that isn't
// found still needs the return below.
double Used(const SettingsDocument& document, const std::string& section, const std::string& key) {
    for (const check::KeyOutcome& outcome : document.report.load.keys) {
        if (outcome.section == section && outcome.key == key) return outcome.used;
    }
    ADD_FAILURE() << key;
    return 0;
}

TEST(SettingsDocument, UndoAndRedoGiveBackEveryTextByteForByte) {
    const TempDir dir;
    SettingsDocument document = Opened(dir, kPlayersFile);
    EXPECT_TRUE(document.existed);
    EXPECT_EQ(document.text, kPlayersFile);
    const EditClock::time_point start = EditClock::now();
    // The four changes carry the same time but follow each other on different keys, so none may
    // merge with the one before. If two did, the undo loop below would skip a text and fail.
    const std::vector<tools::SettingChange> changes = {
        {"HealthBar", "BarWidth", "120"},
        {"DamagePopup", "AnimMode", "4"},   // a key the file lacks
        {"VehiclePopup", "MaxDist", "80"},  // a section the file lacks
        {"DamagePopup", "FontName", "Arial"},
    };
    // texts[n] is the text after n changes, five in all with the opened one. Undo walks from
    // texts[4] down to texts[0], and redo goes back up.
    std::vector<std::string> texts = {document.text};
    for (const tools::SettingChange& change : changes) {
        std::string whyNot;
        ASSERT_TRUE(ChangeSettings(document, {change}, start, whyNot)) << whyNot;
        texts.push_back(document.text);
    }
    EXPECT_EQ(Used(document, "HealthBar", "BarWidth"), 120);
    // Only the number changed: the missing spaces around '=', the gap and the comment are as the
    // player left them.
    EXPECT_NE(document.text.find("BarWidth=120   ; wide\r\n"), std::string::npos) << document.text;
    EXPECT_NE(document.text.find("; the font I like\r\n"), std::string::npos);

    for (std::size_t step = texts.size() - 1; step > 0; --step) {
        ASSERT_TRUE(UndoStep(document));
        EXPECT_EQ(document.text, texts[step - 1]) << "undo to step " << step - 1;
    }
    EXPECT_FALSE(UndoStep(document));
    // The file has BarWidth twice, 90 and then 10, and the first one is the one used.
    EXPECT_EQ(Used(document, "HealthBar", "BarWidth"), 90) << "the values follow the text";
    for (std::size_t step = 1; step < texts.size(); ++step) {
        ASSERT_TRUE(RedoStep(document));
        EXPECT_EQ(document.text, texts[step]);
    }
    EXPECT_FALSE(RedoStep(document));

    // A change after an undo drops what could have been redone.
    ASSERT_TRUE(UndoStep(document));
    std::string whyNot;
    ASSERT_TRUE(ChangeSettings(document, {{"HealthBar", "Border", "3"}}, start, whyNot));
    EXPECT_FALSE(RedoStep(document));
}

TEST(SettingsDocument, OneDragOfAControlIsOneStep) {
    const TempDir dir;
    SettingsDocument document = Opened(dir, kPlayersFile);
    const EditClock::time_point start = EditClock::now();
    std::string whyNot;
    // Nine changes, 100 ms apart, from 9100 to 9900 ms. The first Border change comes just 50 ms
    // after the last of them, but for another key; the second is for the same key, but a full
    // kMergeTime later. Neither merges, so three steps are left.
    for (int width = 91; width <= 99; ++width) {
        ASSERT_TRUE(ChangeSettings(document, {{"HealthBar", "BarWidth", std::to_string(width)}},
                                   start + milliseconds(100 * width), whyNot));
    }
    // Another key, then the same key after a pause: new steps.
    ASSERT_TRUE(ChangeSettings(document, {{"HealthBar", "Border", "3"}}, start + milliseconds(9950),
                               whyNot));
    ASSERT_TRUE(ChangeSettings(document, {{"HealthBar", "Border", "4"}},
                               start + milliseconds(9950) + kMergeTime, whyNot));
    EXPECT_EQ(document.undo.size(), 3u);
    UndoStep(document);
    UndoStep(document);
    // Two undos take back the Border steps and leave the end of the drag. The third goes from 99
    // straight to the player's 90 and not to 98.
    EXPECT_EQ(Used(document, "HealthBar", "BarWidth"), 99);
    UndoStep(document);
    EXPECT_EQ(document.text, kPlayersFile);
}

TEST(SettingsDocument, AValueTheWriterRefusesChangesNothing) {
    const TempDir dir;
    SettingsDocument document = Opened(dir, kPlayersFile);
    std::string whyNot;
    // A line end inside the value would split the setting over two lines of the file. The refusal
    // names the key and leaves both the text and the undo list as they were.
    EXPECT_FALSE(ChangeSettings(document, {{"DamagePopup", "FontName", "Arial\nBold"}},
                                EditClock::now(), whyNot));
    EXPECT_NE(whyNot.find("FontName"), std::string::npos) << whyNot;
    EXPECT_EQ(document.text, kPlayersFile);
    EXPECT_TRUE(document.undo.empty());
}

TEST(SettingsDocument, AllDefaultsKeepTheCommentsAndRevertGoesBackToTheOpenedFile) {
    const TempDir dir;
    SettingsDocument document = Opened(dir, kPlayersFile);
    std::string whyNot;
    ASSERT_TRUE(ResetToDefaults(document, EditClock::now(), whyNot)) << whyNot;
    EXPECT_EQ(document.undo.size(), 1u) << "one step";
    EXPECT_NE(document.text.find("; my settings -- do not lose this comment\r\n"),
              std::string::npos);
    EXPECT_NE(document.text.find("; the font I like\r\n"), std::string::npos);
    // Every key now reads as in the default file the plug-in writes.
    const check::LoadReport defaults =
        check::ExplainLoad(lumora::IniTextSource(lumora::DefaultSettingsText));
    const std::vector<check::KeyOutcome>& keys = document.report.load.keys;
    // An ASSERT, because the loop uses one index for both lists and would read past the shorter
    // one.
    ASSERT_EQ(keys.size(), defaults.keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].section + " " + keys[i].key);
        EXPECT_EQ(keys[i].used, defaults.keys[i].used);
        EXPECT_EQ(keys[i].color, defaults.keys[i].color);
        EXPECT_EQ(keys[i].stored, defaults.keys[i].stored);
    }
    EXPECT_EQ(document.report.load.table, defaults.table);
    EXPECT_NE(document.text.find("BarWidth=60   ; wide\r\n"), std::string::npos)
        << "a comment after a number stays";
    // The reset leaves the player's repeated key in the text, so a finding about it is allowed. If
    // there are findings, the first has to be that one.
    EXPECT_TRUE(document.report.findings.empty() ||
                document.report.findings[0].kind == check::Kind("duplicate-key"))
        << "the player's second BarWidth is still there, and still unread";

    // Goes back to the bytes as opened by adding a step, not by clearing the list, so the undo
    // after it brings the defaults text back.
    RevertDocument(document);
    EXPECT_EQ(document.text, kPlayersFile);
    ASSERT_TRUE(UndoStep(document)) << "a revert is a step too";
    EXPECT_NE(document.text, kPlayersFile);
}

TEST(SettingsDocument, ASaveFromOutsideIsAStepAndTheEditorsOwnIsNot) {
    const TempDir dir;
    SettingsDocument document = Opened(dir, kPlayersFile);
    EXPECT_FALSE(TakeOutsideSave(document, kPlayersFile)) << "what the file held already";
    EXPECT_FALSE(Unsaved(document));
    std::string whyNot;
    ASSERT_TRUE(
        ChangeSettings(document, {{"HealthBar", "BarWidth", "70"}}, EditClock::now(), whyNot));
    EXPECT_TRUE(Unsaved(document));
    // Whether there is something unsaved depends on saved and text. With saved brought up to date,
    // a watcher that then reports the editor's own save finds the same bytes, and no step is
    // added.
    document.saved = document.text;  // as the editor records its own save
    EXPECT_FALSE(TakeOutsideSave(document, document.text));

    const std::string theirs = "[HealthBar]\nBarWidth = 33\n";
    // Text from outside replaces the document's and counts as saved, since the file holds it
    // already. The undo then leads back to the editor's own 70.
    EXPECT_TRUE(TakeOutsideSave(document, theirs));
    EXPECT_EQ(document.text, theirs);
    EXPECT_EQ(Used(document, "HealthBar", "BarWidth"), 33);
    EXPECT_FALSE(Unsaved(document));
    ASSERT_TRUE(UndoStep(document));
    EXPECT_EQ(Used(document, "HealthBar", "BarWidth"), 70);
}

TEST(SettingsDocument, AMissingFileStartsAsTheDefaultsTheFolderIsRefused) {
    const TempDir dir;
    SettingsDocument document;
    std::string whyNot;
    // A missing file is no error here: the document opens with the defaults and counts as unsaved
    // before any change is made.
    ASSERT_TRUE(OpenDocument(dir.File("Lumora.ini"), document, whyNot)) << whyNot;
    EXPECT_FALSE(document.existed);
    EXPECT_EQ(document.text, PluginDefaultsText());
    EXPECT_TRUE(Unsaved(document)) << "the first save writes the file";
    // The first line feed has a carriage return right before it, so the first line ends in CR LF.
    // With bare line feeds the search for the pair would give npos and the two sides would differ.
    EXPECT_EQ(PluginDefaultsText().find("\r\n"), PluginDefaultsText().find('\n') - 1);

    std::filesystem::create_directory(dir.File("folder.ini"));
    EXPECT_FALSE(OpenDocument(dir.File("folder.ini"), document, whyNot));
    EXPECT_NE(whyNot.find("is a folder"), std::string::npos) << whyNot;
}

}  // namespace
}  // namespace preview
