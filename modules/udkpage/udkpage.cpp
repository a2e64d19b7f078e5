// Deliverable udkpage: three resolutions (600, 1200 and 2400-dot rows) and two
// page lengths, its window commands.
#include "bandprinters/udk/udk.h"

const UdkProfile udk_profile = {
    .resolutions = 3,
    .page_length_option = 3,
    .X_MAX = {599, 1199, 2399},
    .RESOLUTION_SCALE = {5, 10, 20},
    .TONE_STEPS = {16, 32, 64},
    .Y_MAX = {{749, 1499, 2999}, {974, 1949, 3899}},
    .WINDOW_COMMANDS = {{"*gw4;75,3150,600,750\r\n", "*gw2;75,3150,1200,1500\r\n", "*gw1;75,3150,2400,3000\r\n"},
                        {"*gw4;75,4050,600,975\r\n", "*gw2;75,4050,1200,1950\r\n", "*gw1;75,4050,2400,3900\r\n"}},
    .setup_extra = nullptr,
    .close_line = nullptr,
    .capabilities_b1 = 0,
    .own_patterns = false,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, UDK_SLOTS)
