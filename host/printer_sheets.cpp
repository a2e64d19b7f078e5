#include "host/printer_sheets.h"

#include <algorithm>

#include "host/decoders/decoders.h"
#include "host/module_options.h"

namespace host {
namespace {
using decoders::SheetLayout;

// The size of a raster printer's dot, as dots per inch: a 24-pin head's dot is
// about 1/100 inch (0.25 mm), a 9-pin or 7-dot head's 1/72, so in the modes finer
// than that a dot covers its neighbours (the modes whose black is a screen rely
// on it). 0: the dot is the pitch (page printers).
int head_dot_dpi(decoders::Dialect d) {
    using decoders::Dialect;
    switch (d) {
        case Dialect::sixbit24:
        case Dialect::escp24:
        case Dialect::ibm24: return 100;
        case Dialect::escp9:
        case Dialect::etx7: return 72;
        default: return 0;
    }
}

// Colour spool device areas, in dots, by deliverable.
struct DeviceArea {
    const char* name;
    int width, height;
};
const DeviceArea CMYSPOOL_AREAS[] = {
    {"cmyspool-a3", 3384, 4983},   {"cmyspool-wide", 3024, 4800},   {"cmyspool-wide200", 2048, 3200},
    {"cmyspool-copies", 3024, 4800}, {"cmyspool-copies200", 2048, 3200}, {"cmyspool-fixed", 1600, 2000},
    {"cmyspool-small", 1600, 2000},
};

// A page in units of `units_per_inch`, one unit per dot of `dpi`, `w` x `h` dots.
SheetLayout page_of_dots(double x_upi, double y_upi, double x_dpi, double y_dpi, double w, double h) {
    SheetLayout s;
    s.x_units_per_inch = x_upi, s.y_units_per_inch = y_upi;
    s.x_pitch = s.dot_width = x_upi / x_dpi;
    s.y_pitch = s.dot_height = y_upi / y_dpi;
    s.width = w * s.x_pitch, s.height = h * s.y_pitch;
    return s;
}

// Device dots of unknown size, `aspect_x` of them across as long as `aspect_y` down.
SheetLayout device_dots(double aspect_x, double aspect_y, double pitch, double w, double h) {
    SheetLayout s = page_of_dots(std::max(1.0, aspect_x), std::max(1.0, aspect_y), 1, 1, w, h);
    s.inches_known = false;
    s.x_pitch = s.y_pitch = s.dot_width = s.dot_height = pitch;
    s.width = w * pitch, s.height = h * pitch;
    return s;
}
}  // namespace

int option_value(const std::vector<Option>& options, int number, int fallback) {
    int v = fallback;
    for (const Option& o : options)
        if (!o.is_string && o.number == number) v = o.value;
    return v;
}

std::optional<SheetLayout> printer_sheet(const std::string& d, const DriverInfo& info,
                                         const std::vector<Option>& options, const decoders::PrintedPage& page) {
    const double w = info.x_max + 1.0, h = info.y_max + 1.0;
    if (const auto dpi = raster_dpi(d, std::clamp(option_value(options, 2, 0), 0, 2))) {
        const double x_upi = page.x_units_per_inch ? page.x_units_per_inch : dpi->x;
        const double y_upi = page.y_units_per_inch ? page.y_units_per_inch : dpi->y;
        SheetLayout s = page_of_dots(x_upi, y_upi, dpi->x, dpi->y, w, h);
        if (const int head = head_dot_dpi(*decoders::dialect_of_deliverable(d))) {
            s.dot_width = std::max(s.x_pitch, x_upi / head);
            s.dot_height = std::max(s.y_pitch, y_upi / head);
        }
        return s;
    }
    if (d == "pcl5") {
        // The published page is the printable area at the personality's
        // resolution (x_max and y_max are its width and height).
        const double dpi = option_value(options, 3, 0) == 2 ? 150 : 300;
        const double upi = page.x_units_per_inch ? page.x_units_per_inch : dpi;
        return page_of_dots(upi, upi, dpi, dpi, info.x_max, info.y_max);
    }
    if (d == "pclcolour") {
        const double dpi = option_value(options, 2, 1) == 0 ? 90 : 180;
        const double upi = page.x_units_per_inch ? page.x_units_per_inch : dpi;
        return page_of_dots(upi, upi, dpi, dpi, w, h);
    }
    // The decoder places the page below the top skip, in device dots.
    if (const auto t = threepass_paper(d, std::clamp(option_value(options, 2, 0), 0, 3)))
        return device_dots(1, 1, 1, t->width, t->bottom);
    for (const DeviceArea& a : CMYSPOOL_AREAS)
        if (d == a.name) return device_dots(1, 1, 1, a.width, a.height);
    if (d == "rgb-serial" || d == "cmyk-large" || d == "udkpage" || d == "udkpage75")
        return device_dots(info.aspect_x, info.aspect_y, 1, w, h);
    if (d == "cmyk-small") {
        // At half resolution the module fires every other dot of every other
        // row of the printer's grid, and its dot covers the four.
        const double step = info.resolution_scale == 4 ? 2 : 1;
        SheetLayout s = device_dots(1, 1, 1, w * step, h * step);
        s.dot_width = s.dot_height = step;
        return s;
    }
    if (d == "mono-blocks") {
        // The printer enlarges the lower resolutions' blocks by 4 or 2.
        const double scale = info.resolution_scale ? 20.0 / info.resolution_scale : 1;
        const double upi = page.x_units_per_inch ? page.x_units_per_inch : 600;
        return page_of_dots(upi, upi, upi / scale, upi / scale, w, h);
    }
    return std::nullopt;
}

}  // namespace host
