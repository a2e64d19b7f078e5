// Deliverable threepass-wide: its paper tables; the vertical skip goes out as one
// 16-bit number.
#include "bandprinters/threepass/threepass.h"

const ThreepassPapers threepass_papers = {
    .PAPER_TOP = {129, 285, 265, 145},
    .PAPER_WIDTH = {2479, 3249, 3392, 2419},
    .PAPER_BOTTOM = {2673, 4473, 4335, 2882},
    .word_skip = true,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, THREEPASS_SLOTS)
