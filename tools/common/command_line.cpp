#include "common/command_line.h"

#include <getopt.h>

namespace tools {
namespace {

constexpr int kHelp = 'h';
constexpr int kFirstKnownOption = 256;  // getopt_long's value for known[i] is kFirstKnownOption + i

// The name in "--name=value" or "--name", without the dashes; "" for anything else.
std::string LongName(const std::string& arg) {
    return arg.rfind("--", 0) == 0 ? arg.substr(2, arg.find('=') - 2) : std::string();
}

// Why getopt_long refused arg. It says '?' or ':' depending on the C library
// (glibc and MinGW differ for a value given to a flag), so the reason comes
// from the argument itself; shortOption is getopt_long's optopt for a
// refused single-letter option.
std::string Refusal(const std::string& arg, int shortOption, const std::vector<KnownOption>& known,
                    const std::string& program) {
    if (arg.rfind("--", 0) != 0 && shortOption > 0 && shortOption < kFirstKnownOption) {
        return "unknown option -" + std::string(1, static_cast<char>(shortOption)) + " (" +
               program + " --help lists them)";
    }
    const std::string name = LongName(arg);
    for (const KnownOption& candidate : known) {
        if (!name.empty() && candidate.name == name) {
            return "--" + name + (candidate.takesValue ? " needs a value" : " takes no value");
        }
    }
    if (name == "help") {
        return "--help takes no value";
    }
    return "unknown option " + arg.substr(0, arg.find('=')) + " (" + program +
           " --help lists them)";
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<KnownOption>& known,
                     const std::string& program, CommandLine& line, std::string& whyNot) {
    line = CommandLine{};
    std::vector<option> longs;
    for (std::size_t i = 0; i < known.size(); ++i) {
        longs.push_back(option{known[i].name.c_str(),
                               known[i].takesValue ? required_argument : no_argument, nullptr,
                               kFirstKnownOption + static_cast<int>(i)});
    }
    longs.push_back(option{"help", no_argument, nullptr, kHelp});
    longs.push_back(option{nullptr, 0, nullptr, 0});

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
    for (int got; (got = getopt_long(argc, argv.data(), ":h", longs.data(), nullptr)) != -1;) {
        if (got == kHelp) {
            line.help = true;
            continue;
        }
        if (got < kFirstKnownOption) {
            whyNot = Refusal(argv[optind - 1], optopt, known, program);
            return false;
        }
        const KnownOption& matched = known[static_cast<std::size_t>(got - kFirstKnownOption)];
        const std::string value = optarg != nullptr ? optarg : "";
        if (matched.takesValue && value.empty()) {
            whyNot = "--" + matched.name + " needs a value";
            return false;
        }
        line.options.emplace_back(matched.name, value);
    }
    for (int i = optind; i < argc; ++i) {
        line.names.push_back(argv[i]);
    }
    return true;
}

}  // namespace tools
