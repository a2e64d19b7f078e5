// drvhost: runs a driver module in the emulated PC on pages from a page file and
// writes what the module sent to its device.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "emulator/driver_session.h"
#include "host/band_image.h"
#include "host/command_line.h"
#include "host/dos_job.h"
#include "host/film_recorders.h"
#include "host/job_runner.h"
#include "host/module_options.h"
#include "host/printed_preview.h"
#include "host/progress_line.h"
#include "host/page_file.h"
#include "host/screen_camera_job.h"
#include "host/plotter_protocol.h"

// Parses the command line, loads the pages and runs them through one driver session, then writes
// out what the device got. Listing a module's options returns before a page file is opened. The
// runner borrows the session and calls back once per band, which feeds the progress line and, when
// asked for, the page images. The results go out in a fixed order: images, DOS script, stream, the
// status check, and last the preview, which a failed job never reaches. Exit codes are 0 for
// success, 1 for a failed run or no option table, 2 for a bad command line and 3 for a stream
// without its preview.
int main(int argc, char** argv) {
    host::CommandLine command;
    try {
        command = host::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
        if (command.help) {
            std::cout << host::usage_text();
            return 0;
        }
    } catch (const host::UsageError& e) {
        std::cerr << "drvhost: " << e.what() << "; see drvhost --help\n";
        return 2;
    } catch (const host::OptionError& e) {
        std::cerr << "drvhost: " << e.what() << "\n";
        return 2;
    }
    const std::string deliverable = host::deliverable_of(command.module);
    // Empty for a module without a table. That stops the option listing, but a run goes on:
    // further down the table just supplies the wording for failed statuses.
    const std::optional<host::ModuleOptions> table = host::module_options(deliverable);
    if (command.list_options) {
        if (!table) {
            std::cerr << "drvhost: no option table for " << deliverable << "\n";
            return 1;
        }
        for (const host::ModuleOption& o : table->options) std::cout << host::describe(o) << "\n";
        for (const host::StringOption& o : table->strings) std::cout << host::describe(o) << "\n";
        return 0;
    }
    const std::string &module = command.module, &pages = command.pages, &output = command.output;
    const std::string &images_prefix = command.images_prefix, &map_path = command.map_path;
    const std::string &spool_dir = command.spool_dir, &printed_prefix = command.printed_prefix;
    const std::string& dos_job_path = command.dos_job_path;
    try {
        host::PageFile job = host::load_page_file(pages);
        // Command-line options go behind those of the page file, so job.options keeps the order
        // file first, command line second.
        job.options.insert(job.options.end(), command.options.begin(), command.options.end());
        emu::DriverSession session(module, command.paragraph, spool_dir);
        host::JobRunner runner(session);
        runner.clipper().set_settings(command.clipper);
        // Stays null unless page images were asked for, so the module's map file is loaded here
        // only when there is a capture to feed.
        std::unique_ptr<host::BandCapture> capture;
        if (!images_prefix.empty()) {
            capture = std::make_unique<host::BandCapture>(
                session, ModuleMap::load_file(map_path.empty() ? host::default_map_path(module) : map_path));
        }
        host::ProgressLine progress(stderr);
        int pass = 0, last_page = -1;
        // Captures locals by reference, so capture, progress, pass and last_page must live until
        // run() returns. It fires before end_band, while the band's drawing can still be looked
        // at.
        runner.on_band_drawn([&] {
            if (capture) capture->band_drawn();
            // last_page starts at -1, so page 0 also counts as a change. The counter is cleared
            // here and incremented in the call below, which makes the first band of a page pass 1.
            if (runner.current_page() != last_page) last_page = runner.current_page(), pass = 0;
            if (session.has_info())
                progress.band(last_page, int(job.pages.size()), session.info().band_bottom, session.info().y_max, ++pass);
        });
        const bool screen_camera = deliverable == "screenfilm";
        // The camera and film recorder are set up before run(), so they are in place when the
        // module is opened.
        if (screen_camera) host::prepare_screen_camera(session, job, command.camera_setup);
        const auto film = host::FilmRecorderHost::for_module(deliverable);
        if (film) film->attach(session, job, command.film_settings);
        host::JobResult result = runner.run(job);
        progress.finish();
        if (screen_camera) {
            // The camera's command log stands for the device stream; a failure loses none of it.
            const std::string& log = session.camera().received();
            // Replaces the bytes collected by the runner, so the output file and the byte count
            // below both refer to the camera's log.
            result.stream.assign(log.begin(), log.end());
            if (!session.video().teletype().empty()) std::cout << "screen:\n" << session.video().teletype() << "\n";
            for (const std::string& p : session.camera().problems()) std::cerr << "drvhost: camera: " << p << "\n";
        }
        if (film) result.stream = film->bytes();
        for (const std::string& notice : result.notices) std::cerr << "drvhost: " << notice << "\n";
        for (const std::string& ran : runner.clipper().commands()) std::cout << "  ran: " << ran << "\n";
        if (capture) {
            // Files are numbered from 1: canvas 0 with prefix "out" becomes out-1.png.
            for (size_t i = 0; i < capture->pages().size(); ++i) {
                const host::PageCanvas& page = capture->pages()[i];
                const std::string path =
                    images_prefix + "-" + std::to_string(i + 1) + ".png";
                page.write(path);
            }
            std::cout << capture->pages().size() << " page image(s) " << images_prefix << "-N\n";
        }
        // Written only once the whole job has run, so a failure leaves no half file.
        if (!dos_job_path.empty()) {
            const std::vector<uint8_t> script = host::dos_job_script(job, host::module_view(session));
            std::ofstream f(dos_job_path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size()));
            // Tested after the write, so a file that could not be opened is reported here too.
            if (!f) throw std::runtime_error("cannot write " + dos_job_path);
        }
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(result.stream.data()), std::streamsize(result.stream.size()));
        if (!out) throw std::runtime_error("cannot write " + output);
        std::cout << module << ": " << job.pages.size() << " page(s), " << result.passes.size()
                  << " pass(es), " << result.stream.size() << " bytes to " << output << " (open "
                  << result.open_result << ", close " << result.close_result << ")\n";
        // Either status alone fails the job: open 0 with close 3 is a failure. The stream has
        // already been written by then.
        const bool failed = result.open_result != 0 || result.close_result != 0;
        if (failed)
            std::cerr << "drvhost: the job failed: " << host::job_statuses(table, result.open_result, result.close_result)
                      << "\n";
        if (!spool_dir.empty())
            for (const emu::DriveFile& f : session.dos().changed_files())
                std::cout << "  left on C: " << f.name << " (" << f.size << " bytes)\n";
        // A failed job's stream is kept (it is what the device got), but it is no page to preview.
        if (failed) return 1;
        // The stream is out; a preview that cannot be made loses nothing.
        if (!printed_prefix.empty()) {
            // Has its own try block so that a preview error ends with 3. Left to the outer handler
            // it would return 1, as if the job itself had failed.
            try {
                if (screen_camera) {
                    // The frame writer needs the module's map, which is loaded again here because
                    // the earlier load happens only for page images.
                    const size_t frames = host::write_film_frames(
                        session, ModuleMap::load_file(map_path.empty() ? host::default_map_path(module) : map_path),
                        printed_prefix);
                    std::cout << frames << " frame(s) " << printed_prefix << "-N.ppm and .png\n";
                } else if (film) {
                    const std::vector<emu::FilmExposure> exposures = film->exposures();
                    for (size_t i = 0; i < exposures.size(); ++i)
                        host::write_exposure_pictures(exposures[i], printed_prefix + "-" + std::to_string(i + 1));
                    std::cout << exposures.size() << " exposure(s) " << printed_prefix << "-N.ppm and .png\n";
                } else {
                    const host::PrintedPreview preview =
                        host::printed_preview(deliverable, session, job.options, result.stream, command.preview_dpi);
                    host::write_pictures(preview.pictures, printed_prefix);
                    std::cout << preview.pictures.size() << " " << preview.what << " " << printed_prefix << "-N.png\n";
                }
            } catch (const std::exception& e) {
                std::cerr << "drvhost: warning: no printed preview of " << deliverable << ": " << e.what()
                          << " (the stream is written to " << output << ")\n";
                return 3;
            }
        }
    } catch (const std::exception& e) {
        // Catches what the load, the session, the run or the writes throw. Exceptions from the
        // preview are handled further in and do not get here.
        std::cerr << "drvhost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
