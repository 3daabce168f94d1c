// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace lv {

// The whole program: parses the options, picks the back end and runs Main.
// Returns the process's exit status.
int RunApp(const std::vector<std::string>& args, const std::string& executablePath);

}  // namespace lv
