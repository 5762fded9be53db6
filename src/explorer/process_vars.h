#pragma once
// The diagnostic variables the process itself supplies: "cmdline" and
// "memstats".

#include <string>
#include <vector>

namespace nimbo::explorer {

void PublishProcessVars(std::vector<std::string> args);

}  // namespace nimbo::explorer
