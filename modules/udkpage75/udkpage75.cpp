// Deliverable udkpage75: fixed at 600-dot rows (the 2400 x 3000 or 3900 page in
// steps of 4), its window at x offset 0, "*zc" in the set-up and "*+X" at close.
#include "bandprinters/udk/udk.h"

const UdkProfile udk_profile = {
    .resolutions = 1,
    .page_length_option = 2,
    .X_MAX = {2400 / 4 - 1},
    .RESOLUTION_SCALE = {5},
    .TONE_STEPS = {16},
    .Y_MAX = {{3000 / 4 - 1}, {3900 / 4 - 1}},
    .WINDOW_COMMANDS = {{"*gw4;0,3150,600,750\r\n"}, {"*gw4;0,4050,600,975\r\n"}},
    .setup_extra = "*zc",
    .close_line = "*+X\r\n",
    .capabilities_b1 = 1,
    .own_patterns = true,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, UDK_SLOTS)
