#pragma once
// What the loader did with the values it read: kept a default, clamped, read
// only the start of the text, kept a comment, skipped a list entry.
#include <vector>

#include "check/findings.h"
#include "check/load_report.h"
#include "check/text_pass.h"

namespace check {

void CheckValues(const LoadReport& load, const TextPass& pass, std::vector<Finding>& findings);

}  // namespace check
