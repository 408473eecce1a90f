#pragma once
// Letter case as the tools compare names: ASCII letters only, whatever the
// C library's locale, as Windows compares the names of files and as the
// settings and scene files are written.
#include <string>
#include <string_view>

namespace tools {

char Lower(char c);
std::string Lower(std::string_view text);

}  // namespace tools
