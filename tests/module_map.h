// The module map reader, with load(name) finding maps in the build's object directory.
#pragma once
#include "emulator/module_map.h"
