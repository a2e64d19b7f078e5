// drvhost's side of the screen film recorder: the camera on a serial line, keys
// for the operator prompts, the camera's command log and the exposed film.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "emulator/module_map.h"
#include "page_file.h"

namespace host {

struct ScreenCameraSetup {
    int port = 0;                             // 0 = COM1, 1 = COM2
    std::vector<uint16_t> keys;               // pressed in turn at the prompts
    std::map<char, emu::CameraReply> replies;  // by command letter; others "R"
};

// Attaches the camera with the film's optics (film types 2 and 3 turn the screen
// upside down), queues the keys and scripts the replies.
void prepare_screen_camera(emu::DriverSession& session, const PageFile& job, const ScreenCameraSetup& setup);

// A key as given on the command line: "esc", "enter", a number (0x3B00) or one
// character.
uint16_t parse_key(const std::string& text);
// "LETTER=TEXT": the reply to every command of that letter; TEXT "none" for none.
std::pair<char, emu::CameraReply> parse_camera_reply(const std::string& text);

// Every frame the camera took, blank ones too, in the camera's order as
// PREFIX-N.ppm and PREFIX-N.png: every pixel's exposure per colour turned back
// into the lowest level of the film's table with that time. Returns the number
// of frames.
size_t write_film_frames(emu::DriverSession& session, const ModuleMap& map, const std::string& prefix);

}  // namespace host
