/*
 * Writes tightly packed 8-bit RGB, top row first, as PNG through libpng or as binary PPM. Both
 * writers compare the buffer's length with the dimensions before they open the file, so a mismatch
 * leaves an existing file as it was, and they report failure by an exception naming the path.
 */
#include "png_image.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace host {

void write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, double dpi) {
    if (rgb.size() != size_t(width) * size_t(height) * 3) throw std::runtime_error("picture size mismatch for " + path);
    // Opened before setjmp and not reassigned later, so it is still valid after a jump, and the
    // throw there closes it.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also taken when `png` is null, which the destroy call accepts.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot write " + path);
    }
    // libpng reports its errors by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 300 dpi gives 11811 dots per metre. Zero records square pixels with no physical size, and a
    // negative value leaves the chunk out.
    if (dpi > 0) {
        const auto per_metre = png_uint_32(dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    } else if (dpi == 0) {
        png_set_pHYs(png, info, 1, 1, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushed here because the result of the deleter's fclose is dropped.
    if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}

void write_ppm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (rgb.size() != size_t(width) * size_t(height) * 3) throw std::runtime_error("picture size mismatch for " + path);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    // Stream errors stick, so this test also catches a failed open.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace host
