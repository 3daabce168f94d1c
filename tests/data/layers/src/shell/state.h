#pragma once
#include "scenes/scenes.h"
