#pragma once
// The players' tools read their command lines one way: "--name VALUE" or
// "--name=VALUE", flags, -h and --help (and /? on Windows), names of files
// and folders anywhere among them, and "--" before names that start with a
// '-'. An option is known by its whole name only: "--wat" is not --watch.
// The C library's getopt_long reads them, in both builds.
//
// Each tool lists its options as records, one line each, that set the
// tool's own options record:
//
//   tools::Flag("watch", options.watch),
//   tools::Value("out", options.outDir),
//   {"size", true, [&](const std::string& value, std::string& whyNot) { ... }},
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct Option {
    std::string name;  // without the leading "--"
    bool takesValue = false;
    // Sets what the option stands for from its value ("" for a flag); false
    // with a one-line reason for a value it can't take.
    std::function<bool(const std::string& value, std::string& whyNot)> apply;
};

// An option that switches field on.
Option Flag(std::string name, bool& field);

// An option whose value is kept in field as written.
Option Value(std::string name, std::string& field);

struct CommandLine {
    bool help = false;
    std::vector<std::string> names;  // in their order
};

// Applies each option as it comes. False with a one-line reason for an
// option that isn't among options (naming the one written), a value missing
// or empty, a value given to a flag, or one an option's apply refuses.
// program names the tool in the reason for an unknown option
// ("lumora-check --help lists them").
bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<Option>& options,
                     const std::string& program, CommandLine& line, std::string& whyNot);

}  // namespace tools
