/*
 * Redraws one terminal line in place as the bands advance, at most ten times a second; finish
 * erases it only if something was shown, so repeated calls do no harm.
 */
#include "progress_line.h"

#include <unistd.h>

namespace host {

ProgressLine::ProgressLine(FILE* out)
    : out_(out), terminal_(isatty(fileno(out)) != 0), start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressLine::band(int page, int pages, int band_bottom, int y_max, int pass) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(100))) return;
    last_ = now;
    shown_ = true;
    // With y_max 999 and band_bottom 500 this is 100 * 500 / 1000 = 50.
    const int done = y_max > 0 ? int(100L * (y_max - band_bottom + 1) / (y_max + 1)) : 100;
    std::fprintf(out_, "\r\033[Kpage %d of %d: pass %d, %d%% down the page", page + 1, pages, pass, done < 0 ? 0 : done);
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (!shown_) return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    shown_ = false;
}

}  // namespace host
