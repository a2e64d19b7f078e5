// A picture brought to the size it covers on the page, in device dots: each
// axis on its own, averaged over the source area a dot covers when it shrinks,
// interpolated linearly between the nearest pixels when it grows.
#pragma once
#include "page_file.h"

namespace host {

// width and height at least 1; the same size gives the picture back unchanged.
Picture resampled(const Picture& p, int width, int height);

}  // namespace host
