// How a page's colour reaches a module of each colour model: the grey level a
// grey device takes, the palette entry a palette device takes, the pen a pen
// plotter takes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace host {

using Rgb = std::array<uint8_t, 3>;

// The grey a one-plane device prints for a colour, weighted as the raster
// engine weighs picture pixels.
uint8_t luminance(Rgb c);

// The entry nearest the colour (squared distance in RGB); 0 for an empty palette.
uint8_t nearest_entry(const std::vector<Rgb>& palette, Rgb c);

// The pen for a colour: the nearest one, except that a grey or an unsaturated
// colour (white aside, which no pen inks) is drawn with the darkest
// unsaturated pen, the black one: a coloured pen would show a hue the page
// never had.
uint8_t plotter_pen(const std::vector<Rgb>& pens, Rgb c);

}  // namespace host
