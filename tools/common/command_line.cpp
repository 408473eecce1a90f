#include "common/command_line.h"

#include <getopt.h>

namespace tools {
namespace {

constexpr int kShortHelp = 'h';
// getopt_long's value for options[i] is kFirstLongOption + i, and for --help
// the one after the last: apart from every single-letter option.
constexpr int kFirstLongOption = 256;

// "--name" of "--name=value" or "--name", and the name without the dashes.
std::string WrittenOption(const std::string& arg) { return arg.substr(0, arg.find('=')); }
std::string LongName(const std::string& arg) { return WrittenOption(arg).substr(2); }

std::string Unknown(const std::string& option, const std::string& program) {
    return "unknown option " + option + " (" + program + " --help lists them)";
}

// The argument getopt_long read its last long option from. After it, optind
// stands past the option and past its value when the value came apart, as
// both builds' C libraries leave it.
std::string LongOptionArgument(char** argv) {
    return optarg != nullptr && optarg == argv[optind - 1] ? argv[optind - 2] : argv[optind - 1];
}

struct LongOptions {
    std::vector<option> table;  // for getopt_long, ending in a zero entry
    std::vector<std::string> names;
    std::vector<bool> takesValue;
};

LongOptions LongOptionsOf(const std::vector<Option>& options) {
    LongOptions longs;
    for (const Option& known : options) {
        longs.names.push_back(known.name);
        longs.takesValue.push_back(known.takesValue);
    }
    longs.names.push_back("help");
    longs.takesValue.push_back(false);
    for (std::size_t i = 0; i < longs.names.size(); ++i) {
        longs.table.push_back(option{longs.names[i].c_str(),
                                     longs.takesValue[i] ? required_argument : no_argument, nullptr,
                                     kFirstLongOption + static_cast<int>(i)});
    }
    longs.table.push_back(option{nullptr, 0, nullptr, 0});
    return longs;
}

}  // namespace

Option Flag(std::string name, bool& field) {
    return {std::move(name), false, [&field](const std::string&, std::string&) {
                field = true;
                return true;
            }};
}

Option Value(std::string name, std::string& field) {
    return {std::move(name), true, [&field](const std::string& value, std::string&) {
                field = value;
                return true;
            }};
}

bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<Option>& options,
                     const std::string& program, CommandLine& line, std::string& whyNot) {
    line = CommandLine{};
    const LongOptions longs = LongOptionsOf(options);
    const std::size_t helpIndex = options.size();

    // getopt_long takes a program name first and may reorder what follows.
    std::vector<std::string> copies;
    for (const std::string& arg : args) {
#ifdef _WIN32
        // Windows' own way to ask a program for help.
        if (arg == "/?") {
            line.help = true;
            continue;
        }
#endif
        copies.push_back(arg);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    optind = 0;  // starts a fresh scan, in glibc and in MinGW's C library alike
    opterr = 0;
    for (;;) {
        optarg = nullptr;
        const int got = getopt_long(argc, argv.data(), ":h", longs.table.data(), nullptr);
        if (got == -1) {
            break;
        }
        if (got == kShortHelp) {
            line.help = true;
            continue;
        }
        // A refusal ('?' or ':', which the two C libraries give differently
        // for a value given to a flag) leaves the option in optopt: one of
        // ours, none (0) for an unknown long option, else a single letter.
        const bool refused = got < kFirstLongOption;
        const int which = refused ? optopt : got;
        if (which == 0) {
            whyNot = Unknown(WrittenOption(argv[optind - 1]), program);
            return false;
        }
        if (which < kFirstLongOption) {
            whyNot = Unknown(std::string{'-', static_cast<char>(which)}, program);
            return false;
        }
        // getopt_long takes any unique start of a name for the name.
        const std::size_t index = static_cast<std::size_t>(which - kFirstLongOption);
        const std::string& name = longs.names[index];
        const std::string written = refused ? argv[optind - 1] : LongOptionArgument(argv.data());
        if (LongName(written) != name) {
            whyNot = Unknown(WrittenOption(written), program);
            return false;
        }
        const std::string value = optarg != nullptr ? optarg : "";
        if (refused || (longs.takesValue[index] && value.empty())) {
            whyNot = "--" + name + (longs.takesValue[index] ? " needs a value" : " takes no value");
            return false;
        }
        if (index == helpIndex) {
            line.help = true;
        } else if (!options[index].apply(value, whyNot)) {
            return false;
        }
    }
    for (int i = optind; i < argc; ++i) {
        line.names.push_back(argv[i]);
    }
    return true;
}

}  // namespace tools
