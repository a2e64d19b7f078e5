// Deliverable filmrec: its own tables and the kind code it is built from.
#include "framework/module.h"

DEFINE_SLOT_TABLE(28, DefaultRoutine::bare_return, NO_SLOT_HANDLERS)
