/*
 * Builds the steps of a host session and turns them back into readable text. The factory functions
 * fill only the fields their kind of step uses and leave the rest at the defaults, which describe
 * relies on when it picks a format. For a slot call it walks the argument words and prints the
 * host buffer in place of the far pointer, as text, points or raw bytes depending on the slot.
 */
#include "host_call.h"

#include <cstdio>

#include "emulator/host_channel.h"
#include "framework/driver_interface.h"

namespace fuzz {

HostCall HostCall::call(uint16_t slot, std::vector<uint16_t> words) {
    HostCall c;
    c.slot = slot;
    c.words = std::move(words);
    return c;
}

HostCall HostCall::with_buffer(uint16_t slot, std::vector<uint16_t> words, int pointer_word,
                               std::vector<uint8_t> data) {
    HostCall c = call(slot, std::move(words));
    c.pointer_word = pointer_word;
    c.data = std::move(data);
    return c;
}

HostCall HostCall::open() {
    // Words 0 and 1 hold the place of the far pointer, which is why pointer_word is 0; the four
    // zero bytes are the buffer it will point at.
    return with_buffer(slot::driver_open,
                       {0, 0, emu::HostChannel::DEFAULT_OPEN_CODE, emu::HostChannel::DEFAULT_WRITE_CODE}, 0,
                       std::vector<uint8_t>(4, 0));
}

HostCall HostCall::close(uint16_t abort) { return call(slot::driver_close, {abort}); }

HostCall HostCall::info(uint16_t offset, std::vector<uint8_t> bytes) {
    HostCall c;
    c.kind = info_write;
    c.offset = offset;
    c.data = std::move(bytes);
    return c;
}

HostCall HostCall::key(uint16_t code) {
    HostCall c;
    c.kind = key_press;
    c.offset = code;
    return c;
}

std::string slot_name(uint16_t slot) {
    static const char* const NAMES[] = {
        "driver_open", "begin_band",  "end_band",     "driver_close",  nullptr,       nullptr,
        "set_option",  "set_string_option", "toggle_path", "set_clip", "draw_span",   "draw_polyline",
        "draw_arc",    "fill_polygon", "fill_rect",   "fill_ellipse",  "fill_pie",    "begin_image",
        "image_row"};
    // The slot number is the index into NAMES, so the order of the table matters. Slots 4 and 5
    // hold null and print as "slot 4" and "slot 5", as do numbers past the end, from 19 on.
    if (slot < sizeof NAMES / sizeof NAMES[0] && NAMES[slot]) return NAMES[slot];
    return "slot " + std::to_string(slot);
}

namespace {

const char* host_field_name(uint16_t offset) {
    // Only the exact start of a field matches. An offset inside a field returns null, and describe
    // then prints it as a number, such as "+7".
    switch (offset) {
    case offsetof(DriverInfo, colour_red): return "colour_red";
    case offsetof(DriverInfo, colour_green): return "colour_green";
    case offsetof(DriverInfo, colour_blue): return "colour_blue";
    case offsetof(DriverInfo, colour_index): return "colour_index";
    case offsetof(DriverInfo, fill_index): return "fill_index";
    case offsetof(DriverInfo, line_style): return "line_style";
    case offsetof(DriverInfo, line_width): return "line_width";
    case offsetof(DriverInfo, host_reserved): return "host_reserved";
    case offsetof(DriverInfo, copies): return "copies";
    case offsetof(DriverInfo, host_command_status): return "host_command_status";
    default: return nullptr;
    }
}

std::string quoted(const std::vector<uint8_t>& text) {
    std::string s = "\"";
    size_t n = 0;
    for (uint8_t b : text) {
        if (b == 0) break;
        // The text is cut after 40 bytes, but the length below is counted separately up to the
        // first zero byte: 50 letters print as 40, then "...", then "(50 bytes)".
        if (++n > 40) {
            s += "...";
            break;
        }
        if (b == '"' || b == '\\') s += char('\\'), s += char(b);
        else if (b >= 0x20 && b < 0x7F) s += char(b);
        else {
            char h[8];
            std::snprintf(h, sizeof h, "\\x%02X", b);
            s += h;
        }
    }
    size_t length = 0;
    while (length < text.size() && text[length]) ++length;
    return s + "\" (" + std::to_string(length) + " bytes)";
}

// Reads a little-endian signed word, so the bytes FD FF give -3. The caller has to make sure that
// i + 1 is inside the buffer.
int16_t word_at(const std::vector<uint8_t>& b, size_t i) { return int16_t(b[i] | b[i + 1] << 8); }

std::string points(const std::vector<uint8_t>& b) {
    std::string s = "[";
    // A point is two words, four bytes; leftover bytes that don't fill one are not shown. Past six
    // points the total follows, so seven end in "... 7 points".
    const size_t n = b.size() / 4;
    for (size_t i = 0; i < n && i < 6; ++i)
        s += (i ? " " : "") + std::to_string(word_at(b, 4 * i)) + "," + std::to_string(word_at(b, 4 * i + 2));
    if (n > 6) s += " ... " + std::to_string(n) + " points";
    return s + "]";
}

std::string bytes(const std::vector<uint8_t>& b) {
    std::string s = "<" + std::to_string(b.size()) + " bytes";
    for (size_t i = 0; i < b.size() && i < 6; ++i) {
        // Exactly large enough for a space, two hex digits and the terminating zero.
        char h[4];
        std::snprintf(h, sizeof h, " %02X", b[i]);
        s += h;
    }
    return s + (b.size() > 6 ? " ...>" : ">");
}

}  // namespace

std::string describe(const HostCall& c) {
    if (c.kind == HostCall::key_press) {
        char h[24];
        std::snprintf(h, sizeof h, "key 0x%04X", c.offset);
        return h;
    }
    if (c.kind == HostCall::info_write) {
        const char* name = host_field_name(c.offset);
        std::string field = name ? name : "+" + std::to_string(c.offset);
        std::string value;
        // Two bytes read as one signed word, while other sizes print byte by byte. More than two
        // bytes also put "..." after the name, since the write goes on past the first word: 1, 0,
        // 2, 0 prints as "... = 1 0 2 0".
        if (c.data.size() == 2) value = std::to_string(word_at(c.data, 0));
        else
            for (uint8_t b : c.data) value += (value.empty() ? "" : " ") + std::to_string(b);
        return "DriverInfo." + field + (c.data.size() > 2 ? "... = " : " = ") + value;
    }
    std::string s = slot_name(c.slot) + "(";
    for (size_t i = 0; i < c.words.size(); ++i) {
        if (i) s += ", ";
        // A call without a pointer has pointer_word -1, which no index equals.
        if (int(i) == c.pointer_word) {
            if (c.slot == slot::driver_open) s += "&out";
            else if (c.slot == slot::set_string_option) s += quoted(c.data);
            else if (c.slot == slot::draw_polyline || c.slot == slot::fill_polygon) s += points(c.data);
            else s += bytes(c.data);
            // The far pointer takes two words, so this skips its second one and the loop's own
            // step moves past the first.
            ++i;
            continue;
        }
        // The same word reads differently by slot: 0xFFFD prints as 65533 for these two and as -3
        // elsewhere.
        const bool unsigned_word = c.slot == slot::driver_open || c.slot == slot::set_option;
        s += unsigned_word ? std::to_string(c.words[i]) : std::to_string(int16_t(c.words[i]));
    }
    s += ")";
    if (!c.entry_df) s += " [DF clear]";
    return s;
}

}  // namespace fuzz
