#include "common/command_line.h"

#include <getopt.h>

namespace tools {
namespace {

constexpr int kHelp = 'h';
constexpr int kFirstSpec = 256;  // getopt_long's value for specs[i] is kFirstSpec + i

// The name in "--name=value" or "--name", without the dashes; "" for anything else.
std::string LongName(const std::string& arg) {
    return arg.rfind("--", 0) == 0 ? arg.substr(2, arg.find('=') - 2) : std::string();
}

// Why getopt_long refused arg. It says '?' or ':' depending on the C library
// (glibc and MinGW differ for a value given to a flag), so the reason comes
// from the argument itself; shortOption is getopt_long's optopt for a
// refused single-letter option.
std::string Refusal(const std::string& arg, int shortOption, const std::vector<OptionSpec>& specs,
                    const std::string& program) {
    if (arg.rfind("--", 0) != 0 && shortOption > 0 && shortOption < kFirstSpec) {
        return "unknown option -" + std::string(1, static_cast<char>(shortOption)) + " (" +
               program + " --help lists them)";
    }
    const std::string name = LongName(arg);
    for (const OptionSpec& spec : specs) {
        if (!name.empty() && spec.name == name) {
            return "--" + name + (spec.takesValue ? " needs a value" : " takes no value");
        }
    }
    if (name == "help") {
        return "--help takes no value";
    }
    return "unknown option " + arg.substr(0, arg.find('=')) + " (" + program +
           " --help lists them)";
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     const std::string& program, CommandLine& line, std::string& whyNot) {
    line = CommandLine{};
    std::vector<option> longs;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        longs.push_back(option{specs[i].name.c_str(),
                               specs[i].takesValue ? required_argument : no_argument, nullptr,
                               kFirstSpec + static_cast<int>(i)});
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
        if (got < kFirstSpec) {
            whyNot = Refusal(argv[optind - 1], optopt, specs, program);
            return false;
        }
        const OptionSpec& spec = specs[static_cast<std::size_t>(got - kFirstSpec)];
        const std::string value = optarg != nullptr ? optarg : "";
        if (spec.takesValue && value.empty()) {
            whyNot = "--" + spec.name + " needs a value";
            return false;
        }
        line.options.emplace_back(spec.name, value);
    }
    for (int i = optind; i < argc; ++i) {
        line.names.push_back(argv[i]);
    }
    return true;
}

}  // namespace tools
