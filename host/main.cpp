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
#include "host/dos_job.h"
#include "host/decoders/decoders.h"
#include "host/decoders/band_printers.h"
#include "host/decoders/hpgl_decoder.h"
#include "host/decoders/cmyspool_decoder.h"
#include "host/film_recorders.h"
#include "host/job_runner.h"
#include "host/png_image.h"
#include "host/progress_line.h"
#include "host/page_file.h"
#include "host/screen_camera_job.h"
#include "host/plotter_protocol.h"

namespace {
void usage() {
    std::cerr << "usage: drvhost MODULE.drv PAGES.txt -o OUTPUT [--option N=V]... [--paragraph P]\n"
                 "               [--page-images PREFIX [--map MODULE.map]]\n"
                 "  Loads the module, applies the options (after those in the page file),\n"
                 "  runs every page and writes the device stream to OUTPUT.\n"
                 "  --spool-dir DIR: the directory that stands for drive C: (default: a\n"
                 "  temporary one); the files the module leaves there are listed at the end.\n"
                 "  --page-images: a raster module's pages as its band buffer held them,\n"
                 "  one PREFIX-N.png per rendering.\n"
                 "  --printed PREFIX: a raster, PCL page, compact band or colour spool printer's stream decoded\n"
                 "  back into the dots the printer puts on paper, one PREFIX-N.png of the whole paper per page; a plotter's\n"
                 "  HP-GL as each copy's pen strokes in pen colours, one PREFIX-N.png per copy.\n"
                 "  --clipper MODE[,status=N]: how the stand-in for a plotter's clipping\n"
                 "  program answers: reference (default), keep-file, keep-lines, retag-lines,\n"
                 "  truncated-tail, zero-count, count-2501, count-5462, file-gone.\n"
                 "  screenfilm: OUTPUT gets the camera's command log and --printed each\n"
                 "  exposed frame; --camera-port 1|2 (COM1 default), --key K for the\n"
                 "  operator prompts (esc, enter, a number or a character; repeatable),\n"
                 "  --camera-reply LETTER=TEXT (TEXT none: no reply); init.err is read\n"
                 "  from drive C:.\n"
                 "  --dos-job FILE: also writes the job as a script for the DOS-side host\n"
                 "  (DOSHOST.COM), to run the same calls in a real DOS.\n"
              << host::FilmRecorderHost::usage();
}
}  // namespace

int main(int argc, char** argv) {
    std::string module, pages, output, images_prefix, map_path;
    std::string spool_dir, printed_prefix, dos_job_path;
    host::ClipperSettings clipper;
    uint16_t paragraph = 0;
    std::vector<host::Option> extra;
    host::ScreenCameraSetup camera_setup;
    host::FilmRecorderSettings film_settings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-o" || a == "--output") && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--option" && i + 1 < argc) {
            std::string v = argv[++i];
            size_t eq = v.find('=');
            if (eq == std::string::npos) {
                usage();
                return 2;
            }
            extra.push_back({false, int16_t(std::stol(v.substr(0, eq), nullptr, 0)),
                             uint16_t(std::stol(v.substr(eq + 1), nullptr, 0)), ""});
        } else if (a == "--page-images" && i + 1 < argc) {
            images_prefix = argv[++i];
        } else if (a == "--map" && i + 1 < argc) {
            map_path = argv[++i];
        } else if (a == "--printed" && i + 1 < argc) {
            printed_prefix = argv[++i];
        } else if (a == "--clipper" && i + 1 < argc) {
            const auto settings = host::parse_clipper_settings(argv[++i]);
            if (!settings) {
                usage();
                return 2;
            }
            clipper = *settings;
        } else if (a == "--dos-job" && i + 1 < argc) {
            dos_job_path = argv[++i];
        } else if (a == "--spool-dir" && i + 1 < argc) {
            spool_dir = argv[++i];
        } else if (a == "--camera-port" && i + 1 < argc) {
            camera_setup.port = std::stoi(argv[++i]) - 1;
            if (camera_setup.port != 0 && camera_setup.port != 1) {
                usage();
                return 2;
            }
        } else if (a == "--key" && i + 1 < argc) {
            camera_setup.keys.push_back(host::parse_key(argv[++i]));
        } else if (a == "--camera-reply" && i + 1 < argc) {
            camera_setup.replies.insert(host::parse_camera_reply(argv[++i]));
        } else if (a == "--paragraph" && i + 1 < argc) {
            paragraph = uint16_t(std::stoul(argv[++i], nullptr, 0));
        } else if (a == "--notice") {
            film_settings.notice = true;
        } else if (i + 1 < argc && host::FilmRecorderHost::parse_option(a, argv[i + 1], film_settings)) {
            ++i;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (module.empty()) {
            module = a;
        } else if (pages.empty()) {
            pages = a;
        } else {
            usage();
            return 2;
        }
    }
    if (module.empty() || pages.empty() || output.empty()) {
        usage();
        return 2;
    }
    try {
        host::PageFile job = host::load_page_file(pages);
        job.options.insert(job.options.end(), extra.begin(), extra.end());
        emu::DriverSession session(module, paragraph, spool_dir);
        host::JobRunner runner(session);
        runner.clipper().set_settings(clipper);
        std::unique_ptr<host::BandCapture> capture;
        if (!images_prefix.empty()) {
            capture = std::make_unique<host::BandCapture>(
                session, ModuleMap::load_file(map_path.empty() ? host::default_map_path(module) : map_path));
        }
        host::ProgressLine progress(stderr);
        int pass = 0, last_page = -1;
        runner.on_band_drawn([&] {
            if (capture) capture->band_drawn();
            if (runner.current_page() != last_page) last_page = runner.current_page(), pass = 0;
            if (session.has_info())
                progress.band(last_page, int(job.pages.size()), session.info().band_bottom, session.info().y_max, ++pass);
        });
        const std::string deliverable = std::filesystem::path(module).stem().string();
        const bool screen_camera = deliverable == "screenfilm";
        if (screen_camera) host::prepare_screen_camera(session, job, camera_setup);
        const auto film = host::FilmRecorderHost::for_module(deliverable);
        if (film) film->attach(session, job, film_settings);
        host::JobResult result = runner.run(job);
        progress.finish();
        if (screen_camera) {
            // The camera's command log stands for the device stream; a failure loses none of it.
            const std::string& log = session.camera().received();
            result.stream.assign(log.begin(), log.end());
            if (!session.video().teletype().empty()) std::cout << "screen:\n" << session.video().teletype() << "\n";
            for (const std::string& p : session.camera().problems()) std::cerr << "drvhost: camera: " << p << "\n";
            for (uint16_t status : {result.open_result, result.close_result})
                if (status != 0) std::cout << "screenfilm status " << status << ": " << host::screenfilm_status_text(status) << "\n";
        }
        if (film) {
            if (result.open_result != 0)
                throw std::runtime_error("open failed with status " + std::to_string(result.open_result) + ": " +
                                         film->open_failure(result.open_result) + "; close status " +
                                         std::to_string(result.close_result) + "; nothing written");
            result.stream = film->bytes();
        }
        for (const std::string& notice : result.notices) std::cerr << "drvhost: " << notice << "\n";
        for (const std::string& command : runner.clipper().commands()) std::cout << "  ran: " << command << "\n";
        if (capture) {
            for (size_t i = 0; i < capture->pages().size(); ++i) {
                const host::PageCanvas& page = capture->pages()[i];
                const std::string path =
                    images_prefix + "-" + std::to_string(i + 1) + ".png";
                page.write(path);
            }
            std::cout << capture->pages().size() << " page image(s) " << images_prefix << "-N\n";
        }
        if (!printed_prefix.empty()) {
            std::string name = module.substr(module.find_last_of('/') + 1);
            name = name.substr(0, name.find('.'));
            if (screen_camera) {
                const size_t frames = host::write_film_frames(
                    session, ModuleMap::load_file(map_path.empty() ? host::default_map_path(module) : map_path),
                    printed_prefix);
                std::cout << frames << " exposed frame(s) " << printed_prefix << "-N.ppm\n";
            } else if (film) {
                const std::vector<emu::FilmExposure> exposures = film->exposures();
                for (size_t i = 0; i < exposures.size(); ++i)
                    host::write_exposure_ppm(exposures[i], printed_prefix + "-" + std::to_string(i + 1) + ".ppm");
                std::cout << exposures.size() << " exposure(s) " << printed_prefix << "-N.ppm\n";
            } else if (host::is_pen_plotter(session.info())) {
                // One pixel per 10 plotter units.
                const auto copies = decoders::decode_hpgl(result.stream);
                const auto colours = host::pen_colours(session);
                for (size_t i = 0; i < copies.size(); ++i) {
                    const decoders::RgbImage image = decoders::draw_copy(copies[i], colours, 10);
                    host::write_png(printed_prefix + "-" + std::to_string(i + 1) + ".png", image.width, image.height,
                                    image.rgb);
                }
                std::cout << copies.size() << " plotted cop" << (copies.size() == 1 ? "y " : "ies ") << printed_prefix
                          << "-N.png\n";
            } else {
            const auto dialect = decoders::dialect_of_deliverable(name);
            std::optional<decoders::PrintedJob> band_printed =
                dialect ? std::nullopt : decoders::decode_band_printer(name, session.info(), result.stream);
            if (!dialect && !band_printed) band_printed = decoders::decode_cmyspool(name, result.stream);
            if (!dialect && !band_printed) throw std::runtime_error(name + " is not a printer module: nothing to decode");
            const decoders::PrintedJob printed = dialect ? decoders::decode(*dialect, result.stream) : *band_printed;
            // One image pixel a printed dot: the module's resolution follows from
            // what it published (resolution_scale = x dpi / 30, and the aspect),
            // except in the PCL page printers, whose stream selects it.
            const DriverInfo info = session.info();
            const bool stream_resolution =
                dialect && (*dialect == decoders::Dialect::pcl5 || *dialect == decoders::Dialect::pcl_colour);
            const int x_dpi = info.resolution_scale * 30;
            const int y_dpi = info.aspect_x > 0 ? x_dpi * info.aspect_y / info.aspect_x : x_dpi;
            for (size_t i = 0; i < printed.pages.size(); ++i) {
                const decoders::PrintedPage& page = printed.pages[i];
                decoders::PageImage image;
                int dpi_x = stream_resolution ? page.x_units_per_inch : x_dpi;
                int dpi_y = stream_resolution ? page.y_units_per_inch : y_dpi;
                try {
                    image = page.to_image(dpi_x, dpi_y);
                } catch (const std::runtime_error&) {  // dots off that grid: show the printer's own units
                    dpi_x = page.x_units_per_inch ? page.x_units_per_inch : 1;
                    dpi_y = page.y_units_per_inch ? page.y_units_per_inch : 1;
                    image = page.to_image(dpi_x, dpi_y);
                }
                // The whole paper the module published, at the image's resolution, and
                // anything printed beyond it.
                // The colour page printer's scale is not its resolution, but its dots are
                // the stream's: its paper is the page it published, dot for dot.
                const bool dots_are_stream_dots = dialect && *dialect == decoders::Dialect::pcl_colour;
                if (dots_are_stream_dots || (x_dpi > 0 && y_dpi > 0)) {
                    const int paper_w = dots_are_stream_dots ? info.x_max + 1 : int((info.x_max + 1L) * dpi_x / x_dpi);
                    const int paper_h = dots_are_stream_dots ? info.y_max + 1 : int((info.y_max + 1L) * dpi_y / y_dpi);
                    if (paper_w > image.width || paper_h > image.height)
                        image = page.to_image(dpi_x, dpi_y, std::max(paper_w, image.width), std::max(paper_h, image.height));
                }
                host::write_png(printed_prefix + "-" + std::to_string(i + 1) + ".png", image.width, image.height,
                                decoders::rgb_of(image));
            }
            std::cout << printed.pages.size() << " printed page(s) " << printed_prefix << "-N.png\n";
            }
        }
        // Written only once the whole job has run, so a failure leaves no half file.
        if (!dos_job_path.empty()) {
            const std::vector<uint8_t> script = host::dos_job_script(job, host::module_view(session));
            std::ofstream f(dos_job_path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size()));
            if (!f) throw std::runtime_error("cannot write " + dos_job_path);
        }
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(result.stream.data()), std::streamsize(result.stream.size()));
        if (!out) throw std::runtime_error("cannot write " + output);
        std::cout << module << ": " << job.pages.size() << " page(s), " << result.passes.size()
                  << " pass(es), " << result.stream.size() << " bytes to " << output << " (open "
                  << result.open_result << ", close " << result.close_result << ")\n";
        if (!spool_dir.empty())
            for (const std::string& name : session.dos().files())
                std::cout << "  left on C: " << name << " (" << session.dos().file(name).size() << " bytes)\n";
    } catch (const std::exception& e) {
        std::cerr << "drvhost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
