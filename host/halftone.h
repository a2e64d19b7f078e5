// Pictures for the modules that take 1-bit image rows: every channel brought to
// full light or none by serpentine Floyd-Steinberg error diffusion, so that the
// density of the dots follows the picture's tones (a plain threshold would turn
// a grey ramp into two flat halves).
#pragma once
#include "page_file.h"

namespace host {

// row_format 1: the luminance, diffused once and put in all three channels;
// row_format 2: R, G and B each diffused on its own. Every value is 0 or 255.
Picture halftoned(const Picture& p, int row_format);

}  // namespace host
