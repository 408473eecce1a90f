#pragma once
// The players' tools read their command lines one way: "--name VALUE" or
// "--name=VALUE", flags, -h and --help (and /? on Windows), names of files
// and folders anywhere among them, and "--" before names that start with a
// '-'. The C library's getopt_long reads them, in both builds.
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct KnownOption {
    std::string name;  // without the leading "--"
    bool takesValue = false;
};

struct CommandLine {
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
    std::vector<std::string> names;                            // in their order
};

// False with a one-line reason for an option that isn't among the known ones, a value
// missing or empty, or a value given to a flag. program names the tool in the
// reason for an unknown option ("lumora-check --help lists them").
bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<KnownOption>& known,
                     const std::string& program, CommandLine& line, std::string& whyNot);

}  // namespace tools
