// Deliverable escp24colour-wide: its own tables and the kind code it is built from.
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 180);
DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, NO_SLOT_HANDLERS)
