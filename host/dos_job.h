// The job as a script for the DOS-side host (doshost/), and the log that host
// writes, made here from an emulated run so the two can be compared line by line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/host_channel.h"
#include "job_runner.h"
#include "page_program.h"

namespace host {

// The whole job (options, open, every page's steps, close(0)) for a module that
// opened as `module` describes.
std::vector<uint8_t> dos_job_script(const PageFile& job, const ModuleView& module);

// What the DOS-side host logs for the same job: open, each pass of each page with
// its band and results, close, and the channel's opens, last parameters and closes.
std::string dos_host_log(const JobResult& result, const emu::HostChannel& channel);

}  // namespace host
