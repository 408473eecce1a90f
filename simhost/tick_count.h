#pragma once
// A fixed tick count for the plug-ins the host loads: GetTickCount answers
// the same number to them from their start-up on, so that what they seed
// from it (the damage numbers' random motion) is the same in every run.
#include <cstdint>
#include <string>

namespace simhost {

// From now on, the next module loaded under the file name moduleName (the
// `load` command's) sees GetTickCount answer milliseconds. The loader tells
// the host of a module after its imports are bound and before its start-up
// code runs; the host then points the module's import of GetTickCount at its
// own. False, with a reason, when the loader offers no such notice.
bool FixTickCountFor(const std::string& moduleName, std::uint32_t milliseconds,
                     std::string& whyNot);

// How many times a module asked the fixed count so far.
int FixedTickCountReads();

}  // namespace simhost
