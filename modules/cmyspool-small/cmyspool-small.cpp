// Deliverable cmyspool-small: its own tables and the kind code it is built from.
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 36);
DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, NO_SLOT_HANDLERS)
