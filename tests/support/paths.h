// SPDX-License-Identifier: MIT
// Where the tests find the source tree, their data and the player, found at
// run time (not compiled in) so that every clone builds the same objects.
#pragma once

namespace lvtest {

// The project's source folder.
const char* SourceDir();
// tests/data in the source folder.
const char* TestDataDir();
// The built player executable.
const char* PlayerExe();

}  // namespace lvtest
