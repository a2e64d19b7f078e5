/*
 * Turns the band buffer of an emulated module into one common view and pastes such views into
 * whole pages. BandCapture::band_drawn drives the path: read_band_buffer picks a reader from the
 * module's map, then add_band copies the dots onto the last canvas. Each reader throws when the
 * band's rows exceed the size it checks them against, and hands on planes packed without gaps,
 * which is what RasterBandView::dot relies on. A finished canvas leaves through write or encode.
 */
#include "band_image.h"

#include "png_image.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace host {

namespace {
// Layout of the engine's RasterBand record (raster/device_hooks.h): 16-bit words
// span_x_min, span_x_max, plane_bytes, planes, row_bytes, buffer offset, buffer
// segment, right_extent, dither_method.
constexpr uint32_t BAND_PLANE_BYTES = 4, BAND_PLANES = 6, BAND_ROW_BYTES = 8, BAND_BUFFER = 10,
                   BAND_RIGHT_EXTENT = 14;
}  // namespace

// Takes the geometry from two places: the rows come from the session's DriverInfo, the plane and
// row sizes from the record in the module's data segment. The two must describe the same band, so
// they are checked against each other before the buffer is read.
RasterBandView read_raster_band(emu::DriverSession& session, const ModuleMap& map) {
    const emu::Machine& m = session.machine();
    const uint32_t record = emu::linear(session.host().data_segment(), map.at("raster_band").segment_offset);
    const DriverInfo info = session.info();
    RasterBandView v;
    v.planes = m.read16(record + BAND_PLANES);
    v.row_bytes = m.read16(record + BAND_ROW_BYTES);
    v.right_extent = int16_t(m.read16(record + BAND_RIGHT_EXTENT));
    v.band_top = info.band_top;
    v.band_bottom = info.band_bottom;
    v.rows = info.band_top - info.band_bottom + 1;
    const uint16_t plane_bytes = m.read16(record + BAND_PLANE_BYTES);
    const uint32_t buffer = emu::linear(m.read16(record + BAND_BUFFER + 2), m.read16(record + BAND_BUFFER));
    // The test for fewer than one row comes before the product, since a negative row count turned
    // into size_t would become a huge number.
    if (v.planes < 1 || v.rows < 1 || size_t(v.rows) * size_t(v.row_bytes) > plane_bytes)
        throw std::runtime_error("raster band record does not describe a band");
    for (int k = 0; k < v.planes; ++k) {
        // Planes start plane_bytes apart in the buffer, but a short band fills only the front of
        // each. Just the used part is read, so in the view the next plane follows directly.
        std::vector<uint8_t> plane = m.read(buffer + uint32_t(k) * plane_bytes, size_t(v.rows) * v.row_bytes);
        v.bytes.insert(v.bytes.end(), plane.begin(), plane.end());
    }
    return v;
}

namespace {
uint32_t data_address(emu::DriverSession& session, const ModuleMap& map, const std::string& symbol) {
    return emu::linear(session.host().data_segment(), map.at(symbol).segment_offset);
}

// The band the module's info gives, with no bytes yet, its rows checked against the buffer's size.
RasterBandView band_view(const DriverInfo& info, int planes, int row_bytes, size_t buffer_bytes, const char* module) {
    // right_extent keeps its default of -1, as DriverInfo is used here only for the band's top and
    // bottom.
    RasterBandView v;
    v.planes = planes;
    v.row_bytes = row_bytes;
    v.band_top = info.band_top;
    v.band_bottom = info.band_bottom;
    v.rows = info.band_top - info.band_bottom + 1;
    if (v.rows < 1 || size_t(v.rows) * size_t(row_bytes) > buffer_bytes)
        throw std::runtime_error(std::string(module) + ": the current band is not in its band buffer");
    return v;
}
}  // namespace

RasterBandView read_pclcolour_band(emu::DriverSession& session, const ModuleMap& map) {
    constexpr size_t BAND_BYTES = 27000;
    const emu::Machine& m = session.machine();
    // PclColourBand: row_bytes, rows, plane_bytes.
    const uint32_t record = data_address(session, map, "pclcolour_band");
    const uint16_t row_bytes = m.read16(record), plane_bytes = m.read16(record + 4);
    RasterBandView v = band_view(session.info(), 4, row_bytes, plane_bytes, "pclcolour");
    // Three planes must fit in 27000 bytes, so plane_bytes may be 9000 at most; this keeps all
    // three reads below inside the buffer.
    if (size_t(plane_bytes) * 3 > BAND_BYTES) throw std::runtime_error("pclcolour: planes larger than the buffer");
    const uint32_t buffer = data_address(session, map, "pclcolour_band_buffer");
    const size_t plane_size = size_t(v.rows) * row_bytes;
    // The empty plane must come first: the canvas treats plane 0 as black and planes 1 to 3 as
    // cyan, magenta and yellow.
    v.bytes.assign(plane_size, 0);  // no black plane
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> plane = m.read(buffer + uint32_t(k) * plane_bytes, plane_size);
        // Whole bytes are inverted, so 0xF0 (light on in the four left dots) becomes 0x0F, ink in
        // the four right ones.
        for (uint8_t& b : plane) b = uint8_t(~b);  // a colour whose light is off takes its ink
        v.bytes.insert(v.bytes.end(), plane.begin(), plane.end());
    }
    return v;
}

RasterBandView read_pcl5_band(emu::DriverSession& session, const ModuleMap& map) {
    constexpr int ROW_BYTES = 300, BAND_ROWS = 80;
    RasterBandView v =
        band_view(session.info(), 1, ROW_BYTES, size_t(ROW_BYTES) * BAND_ROWS, "pcl5 (its vector personality has no band)");
    const uint32_t buffer = data_address(session, map, "pcl5_band_buffer");
    // Reading from the last row back puts band_top first in the view: a full band of 80 rows
    // starts with row 79, at offset 23700.
    for (int r = v.rows - 1; r >= 0; --r) {  // the buffer's row 0 is the band's bottom
        std::vector<uint8_t> row = session.machine().read(buffer + uint32_t(r) * ROW_BYTES, ROW_BYTES);
        v.bytes.insert(v.bytes.end(), row.begin(), row.end());
    }
    return v;
}

// The module's own buffer symbols are tried first; a map with neither of them is read through the
// raster_band record.
RasterBandView read_band_buffer(emu::DriverSession& session, const ModuleMap& map) {
    if (map.symbols.count("pclcolour_band_buffer")) return read_pclcolour_band(session, map);
    if (map.symbols.count("pcl5_band_buffer")) return read_pcl5_band(session, map);
    return read_raster_band(session, map);
}

// Copies a band onto the page, overwriting the dots it covers, blank ones included, so a later
// band replaces an earlier one where they overlap. Planes, columns and rows that the canvas lacks
// are dropped, and columns beyond the band's row stay as they were. With band_top 100, view row 3
// lands on page row 97.
void PageCanvas::add_band(const RasterBandView& band) {
    const int width = std::min(width_, band.row_bytes * 8);
    for (int k = 0; k < std::min(planes_, band.planes); ++k)
        for (int r = 0; r < band.rows; ++r) {
            const int y = band.band_top - r;
            if (y < 0 || y >= height_) continue;
            for (int x = 0; x < width; ++x) ink_[index(k, x, y)] = band.dot(k, r, x) ? 1 : 0;
        }
}

// One plane gives packed bits, more than one gives RGB bytes; both put the page's top row, y =
// height - 1, first.
std::string PageCanvas::encode() const {
    std::string out;
    if (planes_ == 1) {
        out = "P4\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n";
        for (int y = height_ - 1; y >= 0; --y) {
            // Rows are padded to whole bytes: a width of 10 takes 2 bytes, and dot 9 sets 0x40 in
            // the second.
            std::string row(size_t(width_ + 7) / 8, '\0');
            for (int x = 0; x < width_; ++x)
                if (ink(0, x, y)) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
            out += row;
        }
        return out;
    }
    out = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    const std::vector<uint8_t> pixels = rgb();
    return out.append(pixels.begin(), pixels.end());
}

// More than one plane means that all of planes 0 to 3 must exist. Black sets the three channels to
// 0; cyan and yellow together clear red and blue and leave green (0, 255, 0). With a single plane
// the planes_ test stops ink() from indexing past the end.
std::vector<uint8_t> PageCanvas::rgb() const {
    std::vector<uint8_t> out;
    out.reserve(size_t(width_) * height_ * 3);
    for (int y = height_ - 1; y >= 0; --y)
        for (int x = 0; x < width_; ++x) {
            const bool black = ink(0, x, y);
            // Cyan takes red away, magenta green, yellow blue.
            for (int c = 0; c < 3; ++c) out.push_back((black || (planes_ > 1 && ink(1 + c, x, y))) ? 0 : 255);
        }
    return out;
}

void PageCanvas::write(const std::string& path) const { host::write_png(path, width_, height_, rgb()); }

// Call it once per band: a second call for a band at y_max would start another page. The first
// band of a page fixes the canvas's size and plane count. A job whose first captured band lies
// lower still gets a page, as pages_ is empty then.
void BandCapture::band_drawn() {
    const RasterBandView band = read_band_buffer(session_, map_);
    const DriverInfo info = session_.info();
    if (band.band_top == info.y_max || pages_.empty())
        pages_.emplace_back(info.x_max + 1, info.y_max + 1, band.planes);
    pages_.back().add_band(band);
}

// "build/drivers/a.drv" gives "build/drivers/../module-objects/a.map". A path without a slash
// counts from the current directory, and a name that does not end in ".drv" is kept whole.
std::string default_map_path(const std::string& module_path) {
    const size_t slash = module_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : module_path.substr(0, slash);
    std::string name = slash == std::string::npos ? module_path : module_path.substr(slash + 1);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".drv") name.resize(name.size() - 4);
    return dir + "/../module-objects/" + name + ".map";
}

}  // namespace host
