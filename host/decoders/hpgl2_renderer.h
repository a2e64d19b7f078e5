// HP-GL/2 inside a PCL page: the commands the PCL5 printer's vector side sends,
// drawn onto the page. User units are page dots once SC has set the frame
// (SC0,X,0,Y: x from the left, y up from row Y at the bottom to row 0 at the top).
#pragma once
#include <cstdint>
#include <vector>

#include "host/decoders/printed_page.h"
#include "host/decoders/stream_reader.h"

namespace decoders {

class Hpgl2Renderer {
public:
    // Reads HP-GL/2 up to the next ESC (left unread) or the stream's end,
    // drawing onto `page`, whose units per inch size the pen widths.
    void run(StreamReader& in, PrintedPage& page);
    // The pen position in page units (for a PCL cursor taken from it).
    bool has_frame() const { return scaled_; }
    int pen_page_x() const { return int(pen_x_); }
    int pen_page_y() const { return frame_top_ - int(pen_y_); }

private:
    struct Point {
        double x, y;  // user units
    };
    void reset();
    void command(StreamReader& in, const std::string& name, const std::vector<double>& p, size_t at,
                 PrintedPage& page);
    void move_to(StreamReader& in, const std::vector<double>& p, size_t at, bool down, PrintedPage& page);
    void stroke(const Point& a, const Point& b, bool join_at_a, PrintedPage& page) const;
    void fill(PrintedPage& page) const;
    // Opaque drawing (TR0) clears the dots a shading leaves white; TR1 keeps them.
    void paint(PrintedPage& page, int x, int y, int percent) const;
    bool inside_window(int x, int y) const;

    bool scaled_ = false;
    int frame_top_ = 0;
    double pen_x_ = 0, pen_y_ = 0;
    bool pen_down_ = false;
    int pen_ = 0;
    bool transparent_ = true;
    double pen_width_mm_ = 0.35;
    int line_percent_ = 100, fill_percent_ = 100;
    bool window_ = false;
    int window_x0_ = 0, window_y0_ = 0, window_x1_ = 0, window_y1_ = 0;
    bool polygon_mode_ = false;
    std::vector<std::vector<Point>> polygon_;
};

}  // namespace decoders
