// The tools' one way of reading a command line, as both builds' C libraries
// give it.
#include "common/command_line.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

using Applied = std::vector<std::pair<std::string, std::string>>;  // name, value ("" for a flag)

// Options that write down what they were given, in order; --size refuses "0".
std::vector<Option> Recording(Applied& applied) {
    // Makes the function for one option. It holds applied by reference, so that list must outlive
    // the options made here.
    const auto record = [&applied](const char* name) {
        return [&applied, name](const std::string& value, std::string&) {
            applied.emplace_back(name, value);
            return true;
        };
    };
    return {{"out", true, record("out")},
            {"watch", false, record("watch")},
            {"size", true, [](const std::string& value, std::string& whyNot) {
                 // The reason is written before the value is judged; returning false is what
                 // refuses it. This option adds nothing to applied.
                 whyNot = "--size " + value + ": no size";
                 return value != "0";
             }}};
}

// Rows fill this in by position, so the order of the fields matters. A row that expects an error
// can leave out help, which then stays false.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // "" when the line is read
    Applied options;
    std::vector<std::string> names;
    bool help = false;
};

// GoogleTest finds this by the argument's type and names the row in a failure instead of dumping
// its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineCases : public testing::TestWithParam<LineCase> {};

// Reads one row's arguments with fresh options. The result must agree with whether the row has an
// error, and whyNot must match exactly, which also means it stays empty on success. What was
// applied or collected is compared just for lines that are read: a row with an error makes no
// promise about options that came before the bad one.
TEST_P(CommandLineCases, ReadOrExplain) {
    const LineCase& c = GetParam();
    Applied applied;
    CommandLine line;
    std::string whyNot;
    EXPECT_EQ(ReadCommandLine(c.args, Recording(applied), "tool", line, whyNot), c.error.empty());
    EXPECT_EQ(whyNot, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(applied, c.options);
        EXPECT_EQ(line.names, c.names);
        EXPECT_EQ(line.help, c.help);
    }
}

using Options = Applied;
using Names = std::vector<std::string>;

// The rows pin down choices that C libraries could make differently. A name must be given in full,
// so --wat is unknown though --watch is the one option it could mean. An option that needs a value
// takes the next argument even when that looks like an option: --out --watch gives out the value
// "--watch". In a group such as -xy the first unknown letter is reported. LaterValueWins expects
// both values in order, so the later one wins by being applied last. Row names become test names,
// so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineCases,
    testing::Values(
        LineCase{"Nothing", {}, "", {}, {}, false},
        LineCase{"ValueApart", {"--out", "d"}, "", Options{{"out", "d"}}, {}, false},
        LineCase{"ValueJoined", {"--out=d"}, "", Options{{"out", "d"}}, {}, false},
        LineCase{"NamesAnywhere",
                 {"a.ini", "--watch", "b"},
                 "",
                 Options{{"watch", ""}},
                 Names{"a.ini", "b"},
                 false},
        LineCase{"DashesEndTheOptions", {"--", "--odd.ini"}, "", {}, Names{"--odd.ini"}, false},
        LineCase{"ShortHelp", {"-h"}, "", {}, {}, true},
        LineCase{"LongHelp", {"x", "--help"}, "", {}, Names{"x"}, true},
        LineCase{"LaterValueWins",
                 {"--out=a", "--out", "b"},
                 "",
                 Options{{"out", "a"}, {"out", "b"}},
                 {},
                 false},
        LineCase{"Unknown",
                 {"--colour", "red"},
                 "unknown option --colour (tool --help lists them)",
                 {},
                 {}},
        LineCase{"UnknownJoined",
                 {"--colour=red"},
                 "unknown option --colour (tool --help lists them)",
                 {},
                 {}},
        LineCase{"UnknownShort", {"-x"}, "unknown option -x (tool --help lists them)", {}, {}},
        LineCase{"MissingValue", {"--out"}, "--out needs a value", {}, {}},
        LineCase{"EmptyValue", {"--out="}, "--out needs a value", {}, {}},
        LineCase{"ValueForAFlag", {"--watch=yes"}, "--watch takes no value", {}, {}},
        LineCase{"ValueForHelp", {"--help=me"}, "--help takes no value", {}, {}},
        LineCase{"ValueRefused", {"--size", "0"}, "--size 0: no size", {}, {}},
        LineCase{"HelpPrefix", {"--he"}, "unknown option --he (tool --help lists them)", {}, {}},
        LineCase{"FlagPrefixWithValue",
                 {"--wat=yes"},
                 "unknown option --wat (tool --help lists them)",
                 {},
                 {}},
        LineCase{"PrefixBeforeAValue",
                 {"--ou", "d"},
                 "unknown option --ou (tool --help lists them)",
                 {},
                 {}},
        LineCase{"ValueThatLooksLikeAnOption",
                 {"--out", "--watch"},
                 "",
                 Options{{"out", "--watch"}},
                 {},
                 false},
        LineCase{"UnknownInAGroupAfterAFlag",
                 {"--watch", "-xy"},
                 "unknown option -x (tool --help lists them)",
                 {},
                 {}},
        LineCase{"Prefix", {"--wat"}, "unknown option --wat (tool --help lists them)", {}, {}},
        LineCase{
            "PrefixWithValue", {"--ou=d"}, "unknown option --ou (tool --help lists them)", {}, {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools
