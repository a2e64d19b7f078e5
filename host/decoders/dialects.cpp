/*
 * Picks a stream decoder in two separate steps: a deliverable's name is looked up in a table to
 * give its dialect, and the dialect selects the decode function the stream is handed to. Several
 * names share one dialect, and a name that is not in the table gives nullopt, so the caller must
 * check the result before passing it on.
 */
#include <utility>

#include "host/decoders/decoders.h"

namespace decoders {

PrintedJob decode(Dialect dialect, const std::vector<uint8_t>& stream) {
    switch (dialect) {
        case Dialect::sixbit24: return decode_sixbit24(stream);
        case Dialect::escp24: return decode_escp24(stream);
        case Dialect::escp9: return decode_escp9(stream);
        case Dialect::ibm24: return decode_ibm24(stream);
        case Dialect::etx7: return decode_etx7(stream);
        case Dialect::pcl_raster: return decode_pcl_raster(stream);
        case Dialect::pcl5: return decode_pcl5(stream);
        case Dialect::pcl_colour: return decode_pcl_colour(stream);
    }
    // Reached only with a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new dialect lacks a case.
    return {};
}

std::optional<Dialect> dialect_of_deliverable(const std::string& name) {
    static const std::pair<const char*, Dialect> DELIVERABLES[] = {
        {"sixbit-colour", Dialect::sixbit24},     {"sixbit-mono", Dialect::sixbit24},
        {"escp24colour-wide", Dialect::escp24},   {"escp24colour-narrow", Dialect::escp24},
        {"escp24-wide", Dialect::escp24},         {"escp24-180", Dialect::escp24},
        {"escp24-narrow", Dialect::escp24},       {"escp9colour-wide", Dialect::escp9},
        {"escp9colour-narrow", Dialect::escp9},   {"escp9colourb-wide", Dialect::escp9},
        {"escp9-wide", Dialect::escp9},           {"escp9-narrow", Dialect::escp9},
        {"escp9hi-wide", Dialect::escp9},         {"escp9hi-narrow", Dialect::escp9},
        {"escp9b-wide", Dialect::escp9},          {"escp9b-widedark", Dialect::escp9},
        {"escp9b-narrow", Dialect::escp9},        {"ibm24-wide", Dialect::ibm24},
        {"etx7-wide", Dialect::etx7},             {"etx7-narrow", Dialect::etx7},
        {"pcl-192", Dialect::pcl_raster},         {"pcl-copies300", Dialect::pcl_raster},
        {"pcl-300", Dialect::pcl_raster},         {"pcl5", Dialect::pcl5},
        {"pclcolour", Dialect::pcl_colour},
    };
    // Compares the text, not the pointer, because name is a std::string; the match is exact, so
    // "pcl" finds nothing.
    for (const auto& [deliverable, dialect] : DELIVERABLES)
        if (name == deliverable) return dialect;
    return std::nullopt;
}

}  // namespace decoders
