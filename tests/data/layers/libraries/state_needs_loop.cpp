// SPDX-License-Identifier: MIT
// Declared here, defined only in the loop's library above: the dependency
// upwards that the symbol check of tools/check_layers.py refuses.
void DefinedOnlyInTheLoop();

void StateCallsUp() { DefinedOnlyInTheLoop(); }
