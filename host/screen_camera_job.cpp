/*
 * Sets up the serial camera before a job and turns its exposed film into picture files afterwards.
 * The two parsers supply the keys and replies that prepare_screen_camera hands to the session.
 * write_film_frames reads the exposure table from the module's memory, so it needs the session
 * with that table still in place.
 */
#include "screen_camera_job.h"

#include <fstream>
#include <stdexcept>

#include "host/png_image.h"

namespace host {

void prepare_screen_camera(emu::DriverSession& session, const PageFile& job, const ScreenCameraSetup& setup) {
    int film_type = 0;
    // The last value below 4 wins and larger ones are skipped: 2 followed by 7 leaves 2.
    for (const Option& o : job.options)
        if (!o.is_string && o.number == 1 && o.value < 4) film_type = o.value;
    session.camera().attach(setup.port);
    session.camera().set_mirror(film_type >= 2);
    for (uint16_t k : setup.keys) session.keyboard().press(k);
    // The responder captures its own copy, so it can outlive the caller's setup.
    const std::map<char, emu::CameraReply> replies = setup.replies;
    session.camera().set_responder([replies](const std::string& command, size_t) {
        const auto it = command.empty() ? replies.end() : replies.find(command[0]);
        return it == replies.end() ? emu::CameraReply{} : it->second;
    });
}

uint16_t parse_key(const std::string& text) {
    if (text == "esc") return 0x011B;
    if (text == "enter") return 0x1C0D;
    // Tested before the number, so "7" is the character 0x37, not the value 7. The uint8_t cast
    // keeps characters above 127 from sign-extending.
    if (text.size() == 1) return uint16_t(uint8_t(text[0]));
    return uint16_t(std::stoul(text, nullptr, 0));
}

std::pair<char, emu::CameraReply> parse_camera_reply(const std::string& text) {
    if (text.size() < 2 || text[1] != '=') throw std::runtime_error("--camera-reply wants LETTER=TEXT, not " + text);
    emu::CameraReply r;
    // "A=" is valid and gives an empty text that is not silent.
    r.text = text.substr(2);
    r.silent = r.text == "none";
    return {text[0], r};
}

size_t write_film_frames(emu::DriverSession& session, const ModuleMap& map, const std::string& prefix) {
    // The module's own table of times per colour and level, as its open built it.
    std::vector<int16_t> times(3 * 256);
    // A real-mode segment starts at 16 times its number.
    const uint32_t data = session.host().data_segment() * 16u;
    session.machine().read(data + map.at("exposure_table").segment_offset, times.data(), times.size() * 2);
    // The lowest level of that exact time; between times, the highest below.
    auto level_of = [&](int colour, uint32_t exposure) {
        // With times 0, 10, 10, 20, exposure 10 gives level 1 (first exact match) and 15 gives
        // level 2 (last one below). An exposure under every time gives 0.
        int exact = -1, below = 0;
        for (int l = 0; l < 256; ++l) {
            const int32_t t = times[size_t(colour * 256 + l)];
            if (t == int32_t(exposure) && exact < 0) exact = l;
            if (t <= int32_t(exposure)) below = l;
        }
        return uint8_t(exact >= 0 ? exact : below);
    };
    const emu::SerialCamera& camera = session.camera();
    for (size_t frame = 0; frame < camera.frames(); ++frame) {
        const int lines = camera.frame_lines(frame);
        std::vector<uint8_t> rgb;
        // Row, column, then colour is the interleaved order, top row first, that both writers
        // expect.
        rgb.reserve(size_t(lines) * emu::SerialCamera::FILM_COLUMNS * 3);
        for (int line = 0; line < lines; ++line)
            for (int x = 0; x < emu::SerialCamera::FILM_COLUMNS; ++x)
                for (int c = 0; c < 3; ++c) rgb.push_back(level_of(c, camera.exposure(c, line, x, frame)));
        const std::string stem = prefix + "-" + std::to_string(frame + 1);
        write_ppm(stem + ".ppm", emu::SerialCamera::FILM_COLUMNS, lines, rgb);
        write_png(stem + ".png", emu::SerialCamera::FILM_COLUMNS, lines, rgb);
    }
    return camera.frames();
}

}  // namespace host
