// SPDX-License-Identifier: MIT
void DefinedOnlyInTheLoop() {}
