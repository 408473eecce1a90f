// The tools' one way of reading a command line, as both builds' C libraries
// give it.
#include "common/command_line.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

const std::vector<KnownOption> kKnownOptions = {{"out", true}, {"watch"}};

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // "" when the line is read
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> names;
    bool help = false;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ReadOrExplain) {
    const LineCase& c = GetParam();
    CommandLine line;
    std::string whyNot;
    EXPECT_EQ(ReadCommandLine(c.args, kKnownOptions, "tool", line, whyNot), c.error.empty());
    EXPECT_EQ(whyNot, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(line.options, c.options);
        EXPECT_EQ(line.names, c.names);
        EXPECT_EQ(line.help, c.help);
    }
}

using Options = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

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
        LineCase{"ValueForHelp", {"--help=me"}, "--help takes no value", {}, {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools
