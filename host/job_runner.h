// Runs a job as the host graphics program does: options, driver_open, per page
// copies and the repeated begin_band / drawing calls / end_band, driver_close.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "page_file.h"
#include "page_program.h"
#include "shapecut.h"

namespace host {

struct PassRecord {
    int page;
    int16_t band_top, band_bottom;
    uint16_t begin_result, end_result;
};

struct JobResult {
    uint16_t open_result = 0;
    uint16_t close_result = 0;
    std::vector<PassRecord> passes;
    std::vector<uint8_t> stream;  // every byte the module sent through the channel
    std::vector<std::string> notices;  // a pen plotter's warnings and dropped pages, by page
};

class JobRunner {
public:
    explicit JobRunner(emu::DriverSession& session) : session_(session) {}
    // A page repeated more often than this is taken as a module that never ends it.
    void set_max_passes(int n) { max_passes_ = n; }
    // Called after each band's drawing calls, before its end_band (to look at the band).
    void on_band_drawn(std::function<void()> f) { band_drawn_ = std::move(f); }
    int current_page() const { return current_page_; }  // the page being run, from 0
    JobResult run(const PageFile& job);
    // The host's stand-in for the clipping program a pen plotter asks for.
    Clipper& clipper() { return clipper_; }

    void apply_options(const PageFile& job);
    // One page: the band loop until end_band returns 0.
    void run_page(const PageFile& job, int index, JobResult& result);

private:
    void execute(const HostStep& step, bool banded, int16_t band_top, int16_t band_bottom);
    emu::DriverSession& session_;
    int max_passes_ = 100000;
    std::function<void()> band_drawn_;
    int current_page_ = 0;
    Clipper clipper_;
};

// What the host knows of an open module, read from its DriverInfo.
ModuleView module_view(emu::DriverSession& session);

}  // namespace host
