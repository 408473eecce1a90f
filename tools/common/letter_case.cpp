/*
 * Lowers 'A' to 'Z' by arithmetic, 'Q' to 'q', and copies other bytes unchanged.
 */
#include "common/letter_case.h"

namespace tools {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = Lower(c);
    }
    return lower;
}

}  // namespace tools
