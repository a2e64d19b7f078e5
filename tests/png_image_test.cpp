// Page pictures written as PNG read back, pixel for pixel, through libpng.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "host/band_image.h"
#include "host/png_image.h"

namespace {

std::vector<uint8_t> read_back(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error(image.message);
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, as write_png is given them.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) throw std::runtime_error(image.message);
    width = int(image.width);
    height = int(image.height);
    return rgb;
}

TEST(PngImage, PixelsAndSizeSurviveTheFile) {
    const std::string path = testing::TempDir() + "/three.png";
    // Six different pixels, so swapped channels, rows or columns cannot go unnoticed.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 0, 0, 0};
    host::write_png(path, 3, 2, rgb);
    int w = 0, h = 0;
    EXPECT_EQ(read_back(path, w, h), rgb);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

// The resolution a viewer needs to show a page at its printed size: pixels per
// metre both ways, or only square pixels where the size is not known.
TEST(PngImage, ResolutionRecorded) {
    struct Case {
        double dpi;
        png_uint_32 per_unit;
        // A metre is 1 / 0.0254 inches: 300 dpi is 11811.02 and 72 dpi 2834.65, so the second case
        // requires rounding, not truncation.
        int unit;
    } cases[] = {{300, 11811, PNG_RESOLUTION_METER}, {72, 2835, PNG_RESOLUTION_METER}, {0, 1, PNG_RESOLUTION_UNKNOWN}};
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + "/dpi.png";
        host::write_png(path, 1, 1, {0, 0, 0}, c.dpi);
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
        ASSERT_TRUE(file);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file.get());
        // Reads up to the picture data, so the resolution chunk must come before it to be found.
        png_read_info(png, info);
        png_uint_32 x = 0, y = 0;
        int unit = -1;
        EXPECT_TRUE(png_get_pHYs(png, info, &x, &y, &unit)) << c.dpi;
        EXPECT_EQ(x, c.per_unit) << c.dpi;
        EXPECT_EQ(y, c.per_unit) << c.dpi;
        EXPECT_EQ(unit, c.unit) << c.dpi;
        png_destroy_read_struct(&png, &info, nullptr);
    }
}

TEST(PngImage, BadSizesAndUnwritablePathsAreErrors) {
    // A 2 x 2 RGB picture needs 12 bytes; 11 is one short.
    EXPECT_THROW(host::write_png(testing::TempDir() + "/short.png", 2, 2, std::vector<uint8_t>(11)), std::runtime_error);
    EXPECT_THROW(host::write_png("/nonexistent/dir/page.png", 1, 1, {0, 0, 0}), std::runtime_error);
}

TEST(PngImage, PageCanvasTopRowFirstWhitePaperInkTakingItsColourAway) {
    host::PageCanvas canvas(2, 2, 4);
    host::RasterBandView band;
    // Four planes of two one-byte rows, plane after plane, top row first; y counts upwards, so the
    // top row is 1. Plane 0 is black: 0x40 in its second row is x = 1, y = 0. Plane 1 is cyan:
    // 0x80 in its first row is x = 0, y = 1.
    band.planes = 4, band.row_bytes = 1, band.rows = 2, band.band_top = 1, band.band_bottom = 0;
    // Black at (1, 0), the bottom row; cyan at (0, 1), the top row.
    band.bytes = {0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};
    canvas.add_band(band);
    const std::string path = testing::TempDir() + "/canvas.png";
    canvas.write(path);
    int w = 0, h = 0;
    // Cyan takes away red only, leaving 0, 255, 255; black takes away all three, and pixels
    // without ink stay 255.
    EXPECT_EQ(read_back(path, w, h),
              (std::vector<uint8_t>{0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
}

}  // namespace
