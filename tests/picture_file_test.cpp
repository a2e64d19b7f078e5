// Pictures in each format people have: one picture written as raw and plain
// PPM, PGM and PBM, at 8 and 16 bits, and as PNG of each colour type and depth,
// reads as the same rows; a bad or truncated file is refused with its name and
// what is wrong.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "host/picture_file.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Keep W * H at 256 or less: the palette picture gives each pixel its own entry and stores the
// index in one byte.
constexpr int W = 10, H = 2;  // wider than a byte of bitmap, so rows are padded

// The picture itself, one level a sample: colour, grey, and black and white.
int colour_sample(int x, int y, int k) { return (x * 29 + y * 101 + k * 83) % 256; }
int grey_sample(int x, int y) { return (x * 53 + y * 140) % 256; }
// Returns 1 for black, which is the bit a PBM stores; a 1-bit grey PNG stores the opposite.
int black(int x, int y) { return (x + y) % 3 == 0; }

// What the reader must return: three bytes a pixel, top row first. Grey levels are repeated over
// R, G and B, and black and white become 0 and 255, so a single comparison serves all the formats.
Bytes expected(int channels) {
    Bytes rgb;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k)
                rgb.push_back(uint8_t(channels == 3 ? colour_sample(x, y, k)
                                      : channels == 1 ? grey_sample(x, y) : (black(x, y) ? 0 : 255)));
    return rgb;
}

// A netpbm file: channels 3 (PPM), 1 (PGM) or 0 (PBM), raw or plain, samples of
// `bits` bits (a level v at 16 bits is v * 257).
Bytes netpbm(int channels, bool plain, int bits) {
    // Plain digits are 1 to 3 and raw ones 3 higher: a raw PPM is '0' + 3 + 3 = '6', a plain PBM
    // '0' + 1 = '1'.
    const char magic = char('0' + (channels == 3 ? 3 : channels == 1 ? 2 : 1) + (plain ? 0 : 3));
    // The # line makes the reader skip a header comment between the magic and the width.
    std::string head = std::string("P") + magic + "\n# made by a test\n" + std::to_string(W) + " " +
                       std::to_string(H) + "\n";
    // A PBM header has no maxval; a number here would be taken for picture data.
    if (channels) head += bits == 16 ? "65535\n" : "255\n";
    Bytes out(head.begin(), head.end());
    auto text = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    for (int y = 0; y < H; ++y) {
        uint8_t packed = 0;
        for (int x = 0; x < W; ++x) {
            if (!channels) {
                // Plain bits may come with white space between them or without.
                if (plain) text(std::to_string(black(x, y)) + (y == 0 ? "" : " "));
                // The leftmost pixel goes in the highest bit. Row 0 is black at x = 0, 3, 6 and 9,
                // which packs to 0x92 0x40.
                packed = uint8_t(packed | black(x, y) << (7 - x % 8));
                // A byte is written when full or at the row's end, so the 10 pixels take two bytes
                // and the last 6 bits stay 0. Resetting packed keeps one byte's bits out of the
                // next.
                if (!plain && (x % 8 == 7 || x == W - 1)) out.push_back(packed), packed = 0;
                continue;
            }
            for (int k = 0; k < channels; ++k) {
                const int v = channels == 3 ? colour_sample(x, y, k) : grey_sample(x, y);
                // 257 is 0x0101, so both bytes equal the 8-bit level: 200 becomes 51400, or
                // 0xC8C8, and 255 becomes the maxval 65535. Scaled back to 8 bits, each sample is
                // exactly v again. The raw form writes the high byte first.
                const int s = bits == 16 ? v * 257 : v;
                if (plain) text(std::to_string(s) + (k + 1 < channels ? " " : "  "));
                else if (bits == 16) out.push_back(uint8_t(s >> 8)), out.push_back(uint8_t(s));
                else out.push_back(uint8_t(s));
            }
        }
        // Only the plain form may have this: in raw data the newline would count as a sample.
        if (plain) text("\n");
    }
    return out;
}

// A PNG through libpng's own writer: `type` and `depth` as PNG has them; for a
// palette picture the colours are the picture's own.
Bytes png(int type, int depth, bool with_alpha = false) {
    std::vector<Bytes> rows(H);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Bytes& r = rows[size_t(y)];
            // At 16 bits the level is written twice, which is v * 257 as in netpbm(), and makes
            // byte order irrelevant.
            auto sample = [&](int v) {
                if (depth == 16) r.push_back(uint8_t(v)), r.push_back(uint8_t(v));
                else r.push_back(uint8_t(v));
            };
            if (type == PNG_COLOR_TYPE_GRAY && depth == 1) {
                if (x % 8 == 0) r.push_back(0);
                // Column 0 and column 8 each start a new byte, and later columns set bits in it
                // from the high end. Row 0 gives 0x6D 0x80, the inverse of the PBM bits with the
                // padding still 0.
                r.back() = uint8_t(r.back() | !black(x, y) << (7 - x % 8));  // 1 is white
            } else if (type == PNG_COLOR_TYPE_GRAY) {
                sample(grey_sample(x, y));
            } else if (type == PNG_COLOR_TYPE_PALETTE) {
                palette.push_back({uint8_t(colour_sample(x, y, 0)), uint8_t(colour_sample(x, y, 1)),
                                   uint8_t(colour_sample(x, y, 2))});
                // The entry just added belongs to this pixel, so its index is the size less one.
                // One byte an index means the palette type must be asked for with depth 8.
                r.push_back(uint8_t(palette.size() - 1));
            } else {
                for (int k = 0; k < 3; ++k) sample(colour_sample(x, y, k));
                // With with_alpha the first column is fully transparent but keeps its colour, so a
                // reader that ignores alpha shows it.
                if (type == PNG_COLOR_TYPE_RGB_ALPHA) sample(with_alpha && x == 0 ? 0 : 255);
            }
        }
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng takes a plain function pointer, so the lambda captures nothing and reaches `out`
    // through the io pointer.
    png_set_write_fn(
        p, &out,
        [](png_structp w, png_bytep data, png_size_t n) {
            Bytes* o = static_cast<Bytes*>(png_get_io_ptr(w));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, W, H, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes the chunks that come ahead of
    // the rows.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(p, info, palette.data(), int(palette.size()));
    png_write_info(p, info);
    for (Bytes& r : rows) png_write_row(p, r.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

// Writes the bytes to a file in the test's temporary directory, replacing one of the same name,
// and returns its path. The stream is a temporary, closed at the end of its statement, so the data
// is on file before a reader opens the path.
std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(PictureFile, OnePictureInEveryFormatReadsTheSame) {
    struct Case {
        const char* name;
        std::function<Bytes()> file;
        int channels;  // of the picture written: 3 colour, 1 grey, 0 black and white
    };
    const Case cases[] = {
        {"raw PPM", [] { return netpbm(3, false, 8); }, 3},
        {"plain PPM", [] { return netpbm(3, true, 8); }, 3},
        {"raw PPM, 16 bits", [] { return netpbm(3, false, 16); }, 3},
        {"plain PPM, 16 bits", [] { return netpbm(3, true, 16); }, 3},
        {"raw PGM", [] { return netpbm(1, false, 8); }, 1},
        {"plain PGM", [] { return netpbm(1, true, 8); }, 1},
        {"raw PGM, 16 bits", [] { return netpbm(1, false, 16); }, 1},
        {"raw PBM", [] { return netpbm(0, false, 1); }, 0},
        {"plain PBM", [] { return netpbm(0, true, 1); }, 0},
        {"RGB PNG", [] { return png(PNG_COLOR_TYPE_RGB, 8); }, 3},
        {"RGB PNG, 16 bits", [] { return png(PNG_COLOR_TYPE_RGB, 16); }, 3},
        {"RGBA PNG, opaque", [] { return png(PNG_COLOR_TYPE_RGB_ALPHA, 8); }, 3},
        {"palette PNG", [] { return png(PNG_COLOR_TYPE_PALETTE, 8); }, 3},
        {"grey PNG", [] { return png(PNG_COLOR_TYPE_GRAY, 8); }, 1},
        {"grey PNG, 16 bits", [] { return png(PNG_COLOR_TYPE_GRAY, 16); }, 1},
        {"1-bit PNG", [] { return png(PNG_COLOR_TYPE_GRAY, 1); }, 0},
    };
    for (const Case& c : cases) {
        // Each case uses the same name without an extension, so the format can only be told from
        // the content.
        const host::Picture p = host::read_picture(put("picture", c.file()));
        EXPECT_EQ(p.width, W) << c.name;
        EXPECT_EQ(p.height, H) << c.name;
        EXPECT_EQ(p.rgb, expected(c.channels)) << c.name;
    }
}

// A picture's transparent parts show the paper.
TEST(PictureFile, TransparencyIsWhitePaper) {
    const host::Picture p = host::read_picture(put("alpha.png", png(PNG_COLOR_TYPE_RGB_ALPHA, 8, true)));
    Bytes want = expected(3);
    // Column 0 is the transparent one: its pixels start at byte 0 and, for row 1, at 1 * 10 * 3 =
    // 30.
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < 3; ++k) want[size_t((y * W) * 3 + k)] = 255;
    EXPECT_EQ(p.rgb, want);
}

TEST(PictureFile, BadFilesSayWhatIsWrong) {
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Drops the last n bytes of a copy; n must not exceed the size, or the unsigned subtraction
    // wraps.
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    Bytes bad_crc = png(PNG_COLOR_TYPE_RGB, 8);
    // The signature takes 8 bytes and the header chunk 25, so the next chunk starts at 33 and byte
    // 40 is the last letter of its type. Writing another chunk ahead of the data would move this.
    bad_crc[40] ^= 0xFF;  // inside the first data chunk
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // The short files miss by little: the plain PPM has 5 samples of 6, the plain PBM 2 bits of 3.
    // The PNG loses 30 bytes, more than the 12 of its end chunk, so the cut reaches the picture
    // data.
    const Case cases[] = {
        {"raw PPM cut short", cut(netpbm(3, false, 8), 1), "picture data too short"},
        {"16-bit PPM cut short", cut(netpbm(3, false, 16), 1), "picture data too short"},
        {"plain PPM cut short", text("P3 2 1 255 1 2 3 4 5"), "ends before its sample"},
        {"raw PBM cut short", cut(netpbm(0, false, 1), 1), "picture data too short"},
        {"plain PBM cut short", text("P1 3 1 01"), "picture data too short"},
        {"no white space before the data", text("P6 1 1 255"), "picture data too short"},
        {"sample above the maxval", text("P2 2 1 100 50 101\n"), "sample 101 above the maxval 100"},
        {"maxval 0", text("P5 1 1 0\n."), "maxval out of range"},
        {"maxval above 16 bits", text("P6 1 1 65536\n..."), "maxval out of range"},
        {"width 0", text("P6 0 1 255\n"), "width out of range"},
        {"a letter for the height", text("P5 4 x 255\n"), "bad height 'x'"},
        {"a bitmap's bit 2", text("P1 2 1 0 2\n"), "bad bit '2'"},
        {"other magic", text("P7 2 1 255\n"), "not a PPM, PGM, PBM or PNG picture"},
        {"a text file", text("hello\n"), "not a PPM, PGM, PBM or PNG picture"},
        {"empty file", {}, "not a PPM, PGM, PBM or PNG picture"},
        {"PNG cut short", cut(png(PNG_COLOR_TYPE_RGB, 8), 30), "bad PNG picture"},
        {"PNG with a damaged chunk", bad_crc, "bad PNG picture"},
    };
    for (const Case& c : cases) {
        const std::string path = put("bad-picture", c.file);
        try {
            host::read_picture(path);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << c.name << ": read";
        } catch (const host::PictureFileError& e) {
            const std::string what = e.what();
            // rfind from position 0 can match only at the start, so the message must begin with
            // the path.
            EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << c.name << ": " << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
        }
    }
    EXPECT_THROW(host::read_picture(testing::TempDir() + "/no-such-picture.ppm"), host::PictureFileError);
}

}  // namespace
