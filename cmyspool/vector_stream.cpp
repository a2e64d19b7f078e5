// The vector command stream: packets of a command byte, a word count and
// little-endian words, sent at once through the host channel.
#include "cmyspool_state.h"
#include "framework/channel.h"

namespace {
enum : uint8_t {
    CMD_START_PAGE = 1,
    CMD_END_PAGE = 2,
    CMD_LINE = 6,
    CMD_POLYGON = 9,
    CMD_BOX = 0x0B,
    CMD_COLOUR_CODE = 0x12,
    CMD_LINE_WIDTH = 0x13,
    CMD_LINE_COLOUR = 0x14,
    CMD_FILL_COLOUR = 0x1C,
    CMD_END_JOB = 0x7F,
};
constexpr uint8_t VECTOR_PREFIX[2] = {0x1B, 0x1B};
constexpr uint16_t LONG_COUNT = 0xFF;  // a count byte of FF: the count follows as a word
constexpr uint16_t MOST_POLYGON_POINTS = 16383;  // 2 x points words still fit a signed count

void send_vector_packet(uint8_t command, uint16_t word_count, FarPtr<const uint8_t> words) {
    uint8_t head[4] = {(uint8_t)(command << 1), (uint8_t)word_count, 0, 0};
    uint16_t head_bytes = 2;
    if (word_count >= LONG_COUNT) {
        head[1] = LONG_COUNT;
        head[2] = (uint8_t)word_count;
        head[3] = (uint8_t)(word_count >> 8);
        head_bytes = 4;
    }
    channel_write_near(head, head_bytes);
    if (word_count != 0) channel_write(words, (uint16_t)(word_count * 2));
}

void send_near(uint8_t command, const int16_t* words, uint16_t word_count) {
    send_vector_packet(command, word_count, FarPtr<const uint8_t>::near((const uint8_t*)words));
}

void send_word(uint8_t command, int16_t value) { send_near(command, &value, 1); }

int16_t effective_index() {
    return cmyspool_info.fill_index >= 0 ? cmyspool_info.fill_index : cmyspool_info.colour_index;
}

void send_line_width(int16_t width) { send_word(CMD_LINE_WIDTH, width); }
void send_line_colour() { send_word(CMD_LINE_COLOUR, effective_index()); }
void send_fill_colour() { send_word(CMD_FILL_COLOUR, effective_index()); }

void send_four(uint8_t command, int16_t a, int16_t b, int16_t c, int16_t d) {
    const int16_t words[4] = {a, b, c, d};
    send_near(command, words, 4);
}

void send_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t y_offset) {
    send_four(CMD_LINE, x1, (int16_t)(y1 + y_offset), x2, (int16_t)(y2 + y_offset));
}

// Points that could not lie in the list's segment: the host cannot have passed them.
bool beyond_segment(uint16_t count, FarPtr<int16_t> points) {
    return (uint32_t)points.offset + 4 * (uint32_t)count > 0x10000;
}

void send_polygon(int16_t count, FarPtr<int16_t> points, int16_t y_offset) {
    // The count test is unsigned: a negative count is no polygon either.
    if ((uint16_t)count > MOST_POLYGON_POINTS || beyond_segment((uint16_t)count, points)) return;
    // The offset is added in the host's own list and taken off again, so the
    // list reads the same when the call returns.
    auto raise = [&](int16_t by) {
        for (uint16_t i = 0; i < (uint16_t)count; ++i) {
            const uint16_t y = (uint16_t)(2 * i + 1);
            points.set(y, (int16_t)(points.get(y) + by));
        }
    };
    if (y_offset != 0) raise(y_offset);
    send_fill_colour();
    send_vector_packet(CMD_POLYGON, (uint16_t)(2 * count), points.as<const uint8_t>());
    if (y_offset != 0) raise((int16_t)-y_offset);
}
}  // namespace

void send_vector_start() {
    channel_write_near(VECTOR_PREFIX, sizeof VECTOR_PREFIX);
    const int16_t ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    send_near(CMD_START_PAGE, ones, 10);
}

void send_vector_open() {
    send_vector_start();
    send_word(CMD_COLOUR_CODE, 1);
}

void vector_span(int16_t x_left, int16_t x_right, int16_t y, int16_t y_offset) {
    send_line_width(1);
    send_line_colour();
    send_line(x_left, y, x_right, y, y_offset);
}

void vector_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high, int16_t y_offset) {
    send_line_width(1);
    send_fill_colour();
    send_four(CMD_BOX, x_left, (int16_t)(y_low + y_offset), x_right, (int16_t)(y_high + y_offset));
}

void vector_polyline(int16_t count, FarPtr<int16_t> points, uint16_t closed) {
    if (cmyspool.raster_mode != 0) return;
    send_line_width(cmyspool_info.line_width);
    send_line_colour();
    if (count < 1 || beyond_segment((uint16_t)count, points)) return;  // no point to draw or to close with
    const int16_t offset = cmyspool_profile.vector_y_offset;
    for (uint16_t i = 1; i < (uint16_t)count; ++i)
        send_line(points.get((uint16_t)(2 * i - 2)), points.get((uint16_t)(2 * i - 1)), points.get((uint16_t)(2 * i)),
                  points.get((uint16_t)(2 * i + 1)), offset);
    if (closed != 0) {
        const uint16_t last = (uint16_t)(2 * (count - 1));
        send_line(points.get(last), points.get((uint16_t)(last + 1)), points.get(0), points.get(1), offset);
    }
}

void vector_fill_polygon(int16_t count, FarPtr<int16_t> points) {
    if (cmyspool.raster_mode == 0) send_polygon(count, points, 0);
}

void vector_fill_polygon_offset(int16_t count, FarPtr<int16_t> points) {
    if (cmyspool.raster_mode == 0) send_polygon(count, points, VECTOR_Y_OFFSET);
}

// White boxes over every part of the device area outside the clip window; the
// spans were clipped only across, and boxes and polygons not at all.
void mask_outside_clip(int16_t y_offset) {
    const int16_t x_limit = cmyspool_profile.mask_x_limit, y_limit = cmyspool_profile.mask_y_limit;
    const ClipWindow& c = cmyspool.clip;
    send_word(CMD_FILL_COLOUR, 0);
    if (c.y_min + y_offset > 0) send_four(CMD_BOX, 0, 0, x_limit, (int16_t)(c.y_min + y_offset - 1));
    if (c.x_min > 0) send_four(CMD_BOX, 0, 0, (int16_t)(c.x_min - 1), y_limit);
    if (c.x_max < x_limit) send_four(CMD_BOX, (int16_t)(c.x_max + 1), 0, x_limit, y_limit);
    if (c.y_max + y_offset < y_limit) send_four(CMD_BOX, 0, (int16_t)(c.y_max + y_offset + 1), x_limit, y_limit);
}

void send_end_page() { send_vector_packet(CMD_END_PAGE, 0, {}); }
void send_end_job() { send_vector_packet(CMD_END_JOB, 0, {}); }

bool vector_copies_remain() {
    const uint8_t c = cmyspool_info.copies;
    cmyspool_info.copies = (uint8_t)(c - 1);
    return c > 1;
}
