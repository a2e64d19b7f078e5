// One loaded module in the emulated PC, with the host's channel and the PC's
// devices, and the slots as typed calls.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bios.h"
#include "cga_video.h"
#include "bios_data_area.h"
#include "dos.h"
#include "host_channel.h"
#include "module_host.h"
#include "serial_camera.h"

namespace emu {

struct Point {
    int16_t x, y;
};

class DriverSession {
public:
    // spool_dir: the host directory that stands for drive C:; empty for a
    // temporary one that goes with the session.
    explicit DriverSession(const MzImage& image, uint16_t paragraph = 0, std::filesystem::path spool_dir = {});
    explicit DriverSession(const std::string& path, uint16_t paragraph = 0, std::filesystem::path spool_dir = {})
        : DriverSession(MzImage::load(path), paragraph, std::move(spool_dir)) {}

    ModuleHost& host() { return host_; }
    Machine& machine() { return host_.machine(); }
    HostChannel& channel() { return channel_; }
    BiosClock& clock() { return clock_; }
    BiosDataArea& bios_data() { return bios_data_; }
    Keyboard& keyboard() { return keyboard_; }
    Speaker& speaker() { return speaker_; }
    CgaVideo& video() { return video_; }
    SerialCamera& camera() { return camera_; }
    Dos& dos() { return dos_; }

    uint16_t call(uint16_t slot, const std::vector<uint16_t>& words) { return host_.call(slot, words); }

    uint16_t set_option(uint16_t number, uint16_t value);
    uint16_t set_string_option(int16_t id, const std::string& text);
    // driver_open with the channel's function numbers; afterwards the module's
    // DriverInfo address is known (zero if the module stored none).
    uint16_t open();
    uint16_t begin_band();
    uint16_t end_band();
    uint16_t close(uint16_t abort = 0);
    void toggle_path();
    void set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
    void draw_span(int16_t x_left, int16_t x_right, int16_t y);
    void draw_polyline(const std::vector<Point>& points, bool closed);
    void draw_arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end, int16_t rotation);
    void fill_polygon(const std::vector<Point>& points);
    void fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
    void fill_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t rotation);
    void fill_pie(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end, int16_t rotation);
    void begin_image(const std::vector<int16_t>& words);
    void image_row(const std::vector<uint8_t>& row);

    // DriverInfo through the far address the module returned.
    bool has_info() const { return info_address_ != 0; }
    uint32_t info_address() const { return info_address_; }
    FarAddress info_far_address() const { return info_far_; }
    DriverInfo info() const;
    void write_info(const DriverInfo& info);
    template <class T> void write_info_field(size_t offset, T value) {
        machine_ref().write(info_address_ + uint32_t(offset), &value, sizeof value);
    }

private:
    Machine& machine_ref() const { return const_cast<ModuleHost&>(host_).machine(); }
    void require_info() const;
    ModuleHost host_;
    HostChannel channel_;
    BiosClock clock_;
    BiosDataArea bios_data_;
    Keyboard keyboard_;
    Speaker speaker_;
    CgaVideo video_;
    SerialCamera camera_;
    Dos dos_;
    uint32_t info_address_ = 0;
    FarAddress info_far_{0, 0};
};

}  // namespace emu
