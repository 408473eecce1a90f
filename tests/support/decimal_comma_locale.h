#pragma once
// Sets the process's C locale to one that writes a decimal comma, as another
// module of the game's process may, and puts the old locale back afterwards.
#include <clocale>
#include <cstdio>
#include <string>

namespace lumora::test {

class DecimalCommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    DecimalCommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, kName);
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // True once the C library itself prints 1.5 as "1,5", so that a test
    // under this locale proves something.
    bool TookEffect() const { return PrintedOneAndAHalf() == "1,5"; }

    std::string Problem() const {
        return std::string("printf gives \"") + PrintedOneAndAHalf() + "\" under " + kName +
               "\nnote: scripts/setup.sh generates that locale (package locales)";
    }

private:
    static std::string PrintedOneAndAHalf() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return text;
    }

    std::string previous_;
};

}  // namespace lumora::test
