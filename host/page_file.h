// The page-description file of the command-line host: options for the module,
// then pages of drawing commands, one command a line.
//
//   # comment                      option NUMBER VALUE
//   string-option ID "TEXT"        page [copies N] ... end
//   space W H   (coordinates, radii and widths are in a W x H drawing space that
//               the host fits onto the module's page; without it, device dots)
// inside a page:
//   colour R G B   grey LEVEL   index COLOUR [FILL]   style N   width N
//   clip X0 Y0 X1 Y1   span XL XR Y   rect XL YL XR YH   path
//   polyline [closed] X Y X Y ...   polygon X Y X Y ... (3 points or more)
//   arc CX CY RX RY START END [ROTATION]   ellipse CX CY RX RY [ROTATION]
//   pie CX CY RX RY START END [ROTATION]   (angles in tenths of a degree; an
//   arc's radii are not 0)
//   image X Y FILE [W H]   (top row at Y; a PPM, PGM, PBM or PNG picture, see
//   picture_file.h, covering W x H units, by default its own pixel size)
//   pen N   (a pen plotter's pen 0..8; colour and grey pick the nearest pen,
//   greys and greyish colours the black one)
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_file.h"

namespace host {

struct PageFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    enum Kind {
        colour, grey, index, style, width, clip, span, rect, path, polyline, polygon, arc, ellipse, pie, image, pen
    } kind;
    std::vector<int16_t> args;
    bool closed = false;
    int picture = -1;  // image: index into PageFile::pictures
    int line = 0;
};

struct Page {
    int copies = 1;
    std::vector<Command> commands;
};

struct Option {
    bool is_string = false;
    int16_t number = 0;
    uint16_t value = 0;
    std::string text;
};

struct PageFile {
    int space_width = 0, space_height = 0;  // 0: no drawing space of its own
    std::vector<Option> options;
    std::vector<Page> pages;
    std::vector<Picture> pictures;
};

// Parses the whole text; picture paths are relative to `base_dir`. Throws
// PageFileError naming the line on anything it does not understand.
PageFile parse_page_file(const std::string& text, const std::string& name, const std::string& base_dir = ".");
PageFile load_page_file(const std::string& path);

}  // namespace host
