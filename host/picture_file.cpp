#include "picture_file.h"

#include <png.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace host {
namespace {

constexpr long MAX_SIDE = 32767;  // a picture lies on the 16-bit page

PictureFileError error(const std::string& path, const std::string& what) {
    return PictureFileError(path + ": " + what);
}

// The netpbm formats by the digit after the P: their samples per pixel, and
// whether they are written as text ("plain") or as bytes ("raw").
struct NetpbmKind {
    char digit;
    int channels;  // 3 PPM, 1 PGM or PBM
    bool bitmap;   // PBM: no maxval, 1 = black
    bool plain;
};
constexpr NetpbmKind NETPBM_KINDS[] = {
    {'1', 1, true, true},  {'2', 1, false, true},  {'3', 3, false, true},
    {'4', 1, true, false}, {'5', 1, false, false}, {'6', 3, false, false},
};

class NetpbmReader {
public:
    NetpbmReader(const std::string& path, std::vector<uint8_t> bytes) : path_(path), bytes_(std::move(bytes)), at_(2) {}

    // The next number of the header or of a plain picture's samples, past white
    // space and comments; `what` names it in the error.
    long number(const char* what, long low, long high) {
        skip_space();
        const size_t start = at_;
        long v = 0;
        while (at_ < bytes_.size() && std::isdigit(bytes_[at_])) {
            v = v * 10 + (bytes_[at_++] - '0');
            if (v > high) break;
        }
        if (at_ == start) {
            if (at_ >= bytes_.size()) throw error(path_, std::string("ends before its ") + what);
            throw error(path_, std::string("bad ") + what + " '" + char(bytes_[at_]) + "'");
        }
        if (v < low || v > high)
            throw error(path_, std::string(what) + " out of range (" + std::to_string(low) + ".." +
                                   std::to_string(high) + ")");
        return v;
    }
    // A plain bitmap's sample: one digit, with or without white space between.
    int bit() {
        skip_space();
        if (at_ >= bytes_.size()) throw error(path_, "picture data too short");
        const uint8_t c = bytes_[at_++];
        if (c != '0' && c != '1') throw error(path_, std::string("bad bit '") + char(c) + "'");
        return c - '0';
    }
    // The raw data begin after one white-space character behind the header.
    void end_header() {
        if (at_ >= bytes_.size() || !std::isspace(bytes_[at_])) throw error(path_, "picture data too short");
        ++at_;
    }
    size_t remaining() const { return bytes_.size() - at_; }
    const uint8_t* raw(size_t n) {
        if (bytes_.size() - at_ < n) throw error(path_, "picture data too short");
        const uint8_t* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }

private:
    void skip_space() {
        while (at_ < bytes_.size()) {
            if (bytes_[at_] == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
            } else if (std::isspace(bytes_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }
    const std::string& path_;
    std::vector<uint8_t> bytes_;
    size_t at_;
};

Picture read_netpbm(const std::string& path, std::vector<uint8_t> bytes, const NetpbmKind& kind) {
    NetpbmReader in(path, std::move(bytes));
    Picture p;
    p.width = int(in.number("width", 1, MAX_SIDE));
    p.height = int(in.number("height", 1, MAX_SIDE));
    const long max = kind.bitmap ? 1 : in.number("maxval", 1, 65535);
    const size_t pixels = size_t(p.width) * size_t(p.height);
    const size_t samples = pixels * size_t(kind.channels);
    // Every sample takes a byte at least (a raw bitmap's row one bit a pixel):
    // a short file is refused before its picture is made.
    if (!kind.plain) in.end_header();
    const size_t sample_bytes = max > 255 ? 2 : 1;  // raw: two bytes big-endian above 255
    const size_t least = kind.plain ? samples : kind.bitmap ? (size_t(p.width) + 7) / 8 * size_t(p.height)
                                                            : samples * sample_bytes;
    if (in.remaining() < least) throw error(path, "picture data too short");
    p.rgb.resize(pixels * 3);
    auto put = [&](size_t pixel, int channel, long v) {
        if (v > max) throw error(path, "sample " + std::to_string(v) + " above the maxval " + std::to_string(max));
        const uint8_t level = uint8_t((v * 255 + max / 2) / max);
        uint8_t* px = &p.rgb[pixel * 3];
        if (kind.channels == 3) px[channel] = level;
        else px[0] = px[1] = px[2] = level;
    };
    if (kind.bitmap) {  // 1 is black
        const size_t row_bytes = (size_t(p.width) + 7) / 8;
        for (int y = 0; y < p.height; ++y) {
            const uint8_t* row = kind.plain ? nullptr : in.raw(row_bytes);
            for (int x = 0; x < p.width; ++x) {
                const int b = row ? (row[x / 8] >> (7 - x % 8)) & 1 : in.bit();
                put(size_t(y) * size_t(p.width) + size_t(x), 0, 1 - b);
            }
        }
        return p;
    }
    const uint8_t* data = kind.plain ? nullptr : in.raw(samples * sample_bytes);
    for (size_t i = 0; i < samples; ++i) {
        const long v = data ? sample_bytes == 2 ? long(data[2 * i]) << 8 | data[2 * i + 1] : long(data[i])
                            : in.number("sample", 0, 65535);
        put(i / size_t(kind.channels), int(i % size_t(kind.channels)), v);
    }
    return p;
}

// libpng reads from the bytes in memory; its errors come back as text.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
    std::string message;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t n) {
    PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (s->bytes->size() - s->at < n) png_error(png, "picture data too short");
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
}
void png_fail(png_structp png, png_const_charp message) {
    static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}
void png_ignore_warning(png_structp, png_const_charp) {}

// Samples are taken as they stand, as the netpbm formats' are (16 bits scaled
// to 8, no gamma conversion), so one picture reads the same in every format;
// transparent parts show the white paper.
Picture read_png(const std::string& path, const std::vector<uint8_t>& bytes) {
    PngSource source{&bytes, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_fail, png_ignore_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw error(path, "no memory to read the PNG picture");
    }
    Picture p;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw error(path, "bad PNG picture (" + source.message + ")");
    }
    png_set_read_fn(png, &source, png_read_bytes);
    png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
    png_read_info(png, info);
    png_set_scale_16(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    const size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != size_t(p.width) * 4) png_error(png, "unexpected row layout");
    rgba.resize(row_bytes * size_t(p.height));
    for (int y = 0; y < p.height; ++y) rows.push_back(rgba.data() + size_t(y) * row_bytes);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        const unsigned alpha = rgba[4 * i + 3];
        for (int k = 0; k < 3; ++k)
            p.rgb[3 * i + k] = uint8_t((rgba[4 * i + k] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    return p;
}

}  // namespace

Picture read_picture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PictureFileError("cannot open picture " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw PictureFileError("cannot read picture " + path);
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PNG_SIGNATURE, 8) == 0) return read_png(path, bytes);
    // A netpbm magic number is "P" and a digit, then white space or a comment.
    const bool netpbm = bytes.size() >= 2 && bytes[0] == 'P' &&
                        (bytes.size() == 2 || std::isspace(bytes[2]) || bytes[2] == '#');
    if (netpbm)
        for (const NetpbmKind& kind : NETPBM_KINDS)
            if (bytes[1] == kind.digit) return read_netpbm(path, std::move(bytes), kind);
    throw error(path, "not a PPM, PGM, PBM or PNG picture");
}

}  // namespace host
