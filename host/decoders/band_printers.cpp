/*
 * Picks the decoder for a deliverable by its name and supplies the settings that decoder takes
 * besides the stream.
 */
#include "host/decoders/band_printers.h"

namespace decoders {

// Each byte is consumed before it is compared, so a mismatch is reported through fail_last. The
// cast matters where char is signed: 0x9B would otherwise compare as a negative number.
void expect_bytes(StreamReader& in, const std::string& bytes, const std::string& what) {
    for (char c : bytes)
        if (in.next(what) != uint8_t(c)) in.fail_last("unexpected byte in " + what);
}

std::optional<PrintedJob> decode_band_printer(const std::string& deliverable, const DriverInfo& info,
                                              const std::vector<uint8_t>& stream) {
    if (deliverable == "rgb-serial") return decode_rgb_rows(stream);
    if (deliverable == "cmyk-large") return decode_cmyk_large(stream);
    if (deliverable == "cmyk-small") {
        // 12-row bands: 6 advances each at half resolution (scale 4), 3 at full.
        const int bands = (info.y_max + 1 + 11) / 12;
        // The bands are rounded up: y_max 99 means 100 rows, so 111 / 12 = 9 bands, giving 54
        // advances at scale 4 and 27 otherwise.
        return decode_cmyk_small(stream, bands * (info.resolution_scale == 4 ? 6 : 3));
    }
    if (deliverable == "mono-blocks") return decode_mono_blocks(stream);
    if (deliverable == "threepass") return decode_threepass(stream, false);
    if (deliverable == "threepass-wide") return decode_threepass(stream, true);
    if (deliverable == "udkpage" || deliverable == "udkpage75") return decode_star_commands(stream);
    return std::nullopt;
}

}  // namespace decoders
