// Progress of a long job on one updating line of a terminal: the page and how
// far down it the band loop is. Nothing until the job has run about a second,
// and nothing at all when standard error is not a terminal.
#pragma once
#include <chrono>
#include <cstdio>

namespace host {

class ProgressLine {
public:
    explicit ProgressLine(FILE* out);  // shows only when `out` is a terminal
    ~ProgressLine() { finish(); }
    // Page `page` (0-based) of `pages`; the band reaches down to `band_bottom` of a page 0..y_max.
    void band(int page, int pages, int band_bottom, int y_max, int pass);
    void finish();  // clears the line

private:
    FILE* out_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace host
