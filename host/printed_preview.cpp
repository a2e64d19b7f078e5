/*
 * Turns a finished job's device stream back into pictures by one of three routes. PostScript is
 * rendered, a pen plotter's stream is decoded and drawn, and other streams are decoded into pages
 * that are laid on the sheet printer_sheet works out. The caller's dpi reaches only the PostScript
 * route. write_pictures then saves the result as numbered PNG files.
 */
#include "host/printed_preview.h"

#include <algorithm>

#include "host/decoders/band_printers.h"
#include "host/decoders/cmyspool_decoder.h"
#include "host/decoders/decoders.h"
#include "host/decoders/hpgl_decoder.h"
#include "host/plotter_protocol.h"
#include "host/png_image.h"
#include "host/printer_sheets.h"

namespace host {

PrintedPreview printed_preview(const std::string& deliverable, emu::DriverSession& session,
                               const std::vector<Option>& options, const std::vector<uint8_t>& stream, int dpi) {
    PrintedPreview preview;
    if (deliverable == "postscript") {
        preview.pictures = render_postscript(stream, dpi);
        preview.what = "printed page(s)";
        return preview;
    }
    const DriverInfo info = session.info();
    if (is_pen_plotter(info)) {
        // One pixel per 10 plotter units.
        const auto colours = pen_colours(session);
        for (const decoders::PlottedCopy& copy : decoders::decode_hpgl(stream)) {
            // The 0 stored beside each drawing as its resolution makes write_png record square
            // pixels and no printed size.
            decoders::RgbImage image = decoders::draw_copy(copy, colours, 10);
            preview.pictures.push_back({{image.width, image.height, std::move(image.rgb)}, 0});
        }
        preview.what = preview.pictures.size() == 1 ? "plotted copy" : "plotted copies";
        return preview;
    }
    const auto dialect = decoders::dialect_of_deliverable(deliverable);
    std::optional<decoders::PrintedJob> printed =
        dialect ? decoders::decode(*dialect, stream) : decoders::decode_band_printer(deliverable, info, stream);
    // An empty result, not an exception, passes the job on to this last decoder.
    if (!printed) printed = decoders::decode_cmyspool(deliverable, stream);
    if (!printed) throw std::runtime_error(deliverable + " is not a printer module: nothing to decode");
    for (const decoders::PrintedPage& page : printed->pages) {
        // Asked anew for each page, because the page's own units per inch can change the layout.
        const auto sheet = printer_sheet(deliverable, info, options, page);
        if (!sheet) throw std::runtime_error(deliverable + " has no paper");
        // Laid out once, then added once per copy: a count of 3 gives three equal pictures, and 0
        // still gives one.
        const decoders::SheetImage on_paper = decoders::lay_on_sheet(page, *sheet);
        // One picture a sheet; a printer's copy count goes no higher than 999.
        for (int copy = 0; copy < std::clamp(page.copies, 1, 999); ++copy)
            preview.pictures.push_back(
                {{on_paper.image.width, on_paper.image.height, decoders::rgb_of(on_paper.image)}, on_paper.dpi});
    }
    preview.what = "printed page(s)";
    return preview;
}

void write_pictures(const std::vector<RgbPicture>& pictures, const std::string& prefix) {
    for (size_t i = 0; i < pictures.size(); ++i) {
        const RgbPicture& p = pictures[i];
        // Numbers run on through copies: two copies of page one take 1 and 2, and page two starts
        // at 3.
        write_png(prefix + "-" + std::to_string(i + 1) + ".png", p.width, p.height, p.rgb, p.dpi);
    }
}

}  // namespace host
