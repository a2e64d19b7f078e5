#include "bench.h"

namespace fuzz {

Bench Bench::for_deliverable(const std::string& name) {
    using D = Devices;
    // The recorders' ports (option 0) and page widths (option 1); screenfilm's
    // COM1, film types and page rows.
    if (name == "dpalette") return {D::palette_recorder, {{0, {0}}, {1, {0, 1, 2, 3}}}};
    if (name == "filmrec") return {D::port_recorders, {{0, {0, 1, 2, 3, 4}}, {1, {0, 1, 2, 3}}}};
    if (name == "screenfilm") return {D::screen_camera, {{0, {3}}, {1, {0, 1, 2, 3}}, {2, {0, 1}}}, 2, 8};
    // Modes: pcl5's personalities, the colour spool printers' vector and raster modes.
    if (name == "pcl5") return {D::port_recorders, {{3, {0, 1, 2}}}};
    if (name.rfind("cmyspool", 0) == 0) return {D::port_recorders, {{2, {0, 1}}}};
    return {};
}

}  // namespace fuzz
