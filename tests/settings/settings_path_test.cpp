// The settings file's path beside the plug-in, for every shape of module path.
#include "settings/settings_path.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumora {
namespace {

TEST(SettingsPathForModule, ReplacesOnlyTheFileNamesExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(C:\Games\Host\scripts\overlay.dll)", R"(C:\Games\Host\scripts\overlay.ini)"},
        {R"(C:\Games\Host\Lumora.asi)", R"(C:\Games\Host\Lumora.ini)"},
        {R"(C:\Games\bar.old.dll)", R"(C:\Games\bar.old.ini)"},
        // A dot in a folder's name is not the file's extension.
        {R"(C:\My.Games\overlay)", R"(C:\My.Games\overlay.ini)"},
        {R"(C:\My.Games\sub/overlay)", R"(C:\My.Games\sub/overlay.ini)"},
        {R"(C:\Games\.hidden)", R"(C:\Games\.ini)"},
        {R"(C:\Games\trailing.)", R"(C:\Games\trailing.ini)"},
        {"overlay.asi", "overlay.ini"},
        {"overlay", "overlay.ini"},
        // No module path at all: a file beside the process's current folder.
        {"", ".ini"},
    };
    for (const auto& [module, expected] : cases) {
        EXPECT_EQ(SettingsPathForModule(module), expected) << module;
    }
}

TEST(SettingsPathForModule, AModulePathFillingTheWholeBufferIsTakenAsIs) {
    // GetModuleFileNameA leaves a path of exactly 260 bytes without its zero;
    // OwnModulePath bounds it, and the path rule works on what it was given.
    const std::string longPath = R"(C:\)" + std::string(253, 'a') + ".asi";
    ASSERT_EQ(longPath.size(), 260u);
    EXPECT_EQ(SettingsPathForModule(longPath), longPath.substr(0, 256) + ".ini");
}

}  // namespace
}  // namespace lumora
