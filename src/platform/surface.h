// SPDX-License-Identifier: MIT
#pragma once
// The drawing layer lives in gfx/; this name stays for the files that still
// include it until the layout moves them.
#include "gfx/surface.h"
