// Deliverable threepass: its paper tables; the vertical skip goes out as byte
// commands of at most 255 dots.
#include "bandprinters/threepass/threepass.h"

const ThreepassPapers threepass_papers = {
    .PAPER_TOP = {170, 375, 88, 46},
    .PAPER_WIDTH = {2432, 2432, 2368, 2368},
    .PAPER_BOTTOM = {2673, 3225, 2904, 3508},
    .word_skip = false,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, THREEPASS_SLOTS)
