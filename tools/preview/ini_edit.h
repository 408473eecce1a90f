#pragma once
// Changes one setting in the text of a settings file, for the private copy
// the preview hands the plug-in. The plug-in takes the first entry of a key
// in the first block of its section that has one, so the new entry goes
// straight under the first header of the section; the rest of the file stays
// as it was, line ends included.
#include <string>

namespace preview {

std::string WithIniValue(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value);

}  // namespace preview
