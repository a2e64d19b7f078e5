// drvbench: prints how long a module takes for a full page in the emulated PC.
// The page covers the module's whole published page with a grey rectangle,
// coloured bars and a 512 x 512 picture, so every band has work in it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "emulator/driver_session.h"
#include "host/job_runner.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: drvbench MODULE.drv [--option N=V]...\n";
        return 2;
    }
    host::PageFile job;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string v = argv[i + 1];
        size_t eq = v.find('=');
        if (std::string(argv[i]) != "--option" || eq == std::string::npos) {
            std::cerr << "drvbench: bad option\n";
            return 2;
        }
        job.options.push_back({false, int16_t(std::stol(v.substr(0, eq), nullptr, 0)),
                               uint16_t(std::stol(v.substr(eq + 1), nullptr, 0)), ""});
    }
    try {
        // Learn the page size from a first open, then run the job in a fresh load.
        int16_t x_max = 2000, y_max = 2000;
        {
            emu::DriverSession probe(argv[1]);
            host::JobRunner(probe).apply_options(job);
            probe.open();
            if (probe.has_info()) {
                x_max = probe.info().x_max;
                y_max = probe.info().y_max;
            }
        }
        host::Picture picture;
        picture.width = picture.height = 512;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                for (int c = 0; c < 3; ++c) picture.rgb.push_back(uint8_t((x * (c + 1) + y * (3 - c)) / 4));
        job.pictures.push_back(picture);
        host::Page page;
        auto add = [&](host::Command::Kind kind, std::vector<int16_t> args) {
            host::Command c{};
            c.kind = kind;
            c.args = std::move(args);
            if (kind == host::Command::image) c.picture = 0;
            page.commands.push_back(c);
        };
        add(host::Command::clip, {0, 0, x_max, y_max});
        add(host::Command::colour, {200, 200, 200});
        add(host::Command::rect, {0, 0, x_max, y_max});
        for (int k = 0; k < 8; ++k) {
            add(host::Command::colour, {int16_t(k * 30), int16_t(255 - k * 30), int16_t(k * 15)});
            add(host::Command::rect, {int16_t(k * x_max / 8), 0, int16_t((k + 1) * x_max / 8 - 1), int16_t(y_max / 3)});
        }
        add(host::Command::image, {int16_t(x_max / 2), int16_t(y_max - 10)});
        job.pages.push_back(page);

        emu::DriverSession session(argv[1]);
        host::JobRunner runner(session);
        const auto start = std::chrono::steady_clock::now();
        host::JobResult r = runner.run(job);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: page %d x %d dots, %zu passes, %zu device bytes, %.2f s\n", argv[1], x_max + 1, y_max + 1,
                    r.passes.size(), r.stream.size(), seconds);
    } catch (const std::exception& e) {
        std::cerr << "drvbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
