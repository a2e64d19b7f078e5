// The module images in a real DOS: every module that talks through the channel runs
// a page job in DOSBox through the DOS-side host (DOS loads and relocates the image,
// the host serves INT 2Fh) and in the emulated PC; the device streams, the logged
// results and bands, and the files left on C: must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "host/dos_job.h"
#include "host/job_runner.h"
#include "host/page_file.h"

namespace fs = std::filesystem;

namespace {

const char* const DRAWING =
    "  grey 128\n"
    "  rect 20 20 200 120\n"
    "  colour 255 0 0\n"
    "  span 10 300 60\n"
    "  width 3\n"
    "  polyline 10 10 100 100 200 10\n"
    "  colour 0 0 255\n"
    "  polygon 300 10 400 100 500 10\n"
    "  image 40 180 pic.ppm\n";

std::string one_page() { return std::string("page\n") + DRAWING + "end\n"; }
std::string two_pages_two_copies() {
    return std::string("page copies 2\n") + DRAWING + "end\npage\n  rect 5 5 50 50\nend\n";
}

struct DosJob {
    std::string label;  // the test's name for the job
    std::string module;
    std::string pages;
    std::vector<std::string> log_holds = {};  // lines the DOS host's log must show
};

bool runs_a_band_loop(const std::string& module) {
    return !emu::MzImage::load(std::string(DRIVER_DIR) + "/" + module + ".drv").slot_is_default_routine(slot::end_band);
}

// Every channel module that prints: an image whose end_band is still its default
// routine has no page loop to run (its default routine's result would never end one).
std::vector<DosJob> jobs() {
    std::vector<DosJob> all;
    for (const Deliverable& d : deliverables())
        if (d.has_channel && runs_a_band_loop(d.name)) all.push_back({d.name, d.name, one_page()});
    // Copies and a second page through a band loop and through a page-description module.
    all.push_back({"escp9-wide two pages, copies 2", "escp9-wide", two_pages_two_copies()});
    all.push_back({"postscript two pages, copies 2", "postscript", two_pages_two_copies()});
    // Spooling through DOS's own file functions (5Ah, 3Ch-42h, 36h): a colour spool
    // printer in raster mode, two pages and copies; threepass spools in every job.
    all.push_back({"cmyspool-a3 raster, two pages", "cmyspool-a3", "option 2 1\n" + two_pages_two_copies()});
    // A failed open: the host still closes, and the close reports the failure.
    all.push_back({"threepass, no spool directory", "threepass", "string-option -1 \"NODIR\\\\\"\n" + one_page(),
                   {"open 2\r\n", "close 3\r\n"}});
    return all;
}

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A small picture with every channel at several levels.
void write_picture(const fs::path& p) {
    std::string ppm = "P6 24 16 255\n";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            ppm += char(x * 11);
            ppm += char(y * 16);
            ppm += char((x + y) * 6);
        }
    write_file(p, ppm);
}

struct Expected {
    std::vector<uint8_t> stream;
    std::string log;
    std::map<std::string, std::vector<uint8_t>> files;  // left on C:, by upper-case name
};

// The job in the emulated PC, and its script for the DOS-side host.
Expected run_emulated(const DosJob& job, const fs::path& work, const fs::path& job_dir) {
    const host::PageFile pages = host::parse_page_file(job.pages, job.label, work.string());
    const fs::path sandbox = work / ("emulated-" + job_dir.filename().string());
    fs::create_directories(sandbox);
    emu::DriverSession session(std::string(DRIVER_DIR) + "/" + job.module + ".drv", 0, sandbox);
    host::JobRunner runner(session);
    const host::JobResult result = runner.run(pages);
    write_bytes(job_dir / "JOB.BIN", host::dos_job_script(pages, host::module_view(session)));
    Expected e{result.stream, host::dos_host_log(result, session.channel()), {}};
    for (const std::string& name : session.dos().files()) e.files[upper(name)] = session.dos().file(name);
    return e;
}

std::map<std::string, std::vector<uint8_t>> files_left(const fs::path& job_dir) {
    static const std::vector<std::string> ours = {"M.DRV", "JOB.BIN", "OUT.BIN", "LOG.TXT"};
    std::map<std::string, std::vector<uint8_t>> left;
    for (const auto& entry : fs::recursive_directory_iterator(job_dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = upper(fs::relative(entry.path(), job_dir).generic_string());
        if (std::find(ours.begin(), ours.end(), name) == ours.end()) left[name] = read_file(entry.path());
    }
    return left;
}

// Runs c_dir/RUN.BAT in DOSBox; fails the test (never skips it) when DOSBox cannot run.
void run_dosbox(const fs::path& c_dir, int timeout_seconds) {
    const std::string command = "bash " + std::string(SCRIPTS_DIR) + "/dosbox-batch.sh '" + c_dir.string() + "' " +
                                std::to_string(timeout_seconds);
    const int rc = std::system(command.c_str());
    ASSERT_EQ(rc, 0) << "DOSBox did not run the jobs (is it installed? see " << c_dir / "DOSBOX.OUT" << ")";
}

struct Workspace {
    fs::path root, c_dir;
    explicit Workspace(const std::string& name) {
        root = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        c_dir = root / "c";
        fs::create_directories(c_dir);
        fs::copy_file(DOSHOST_COM, c_dir / "DOSHOST.COM");
    }
    ~Workspace() {
        if (!::testing::Test::HasFailure()) fs::remove_all(root);
    }
};

TEST(DosBox, ChannelModulesSendInDosWhatTheySendInTheEmulatedPc) {
    Workspace w("dosbox-streams");
    write_picture(w.root / "pic.ppm");
    const std::vector<DosJob> all = jobs();
    std::vector<Expected> expected;
    std::string batch;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string dir = "J" + std::to_string(i);
        const fs::path job_dir = w.c_dir / dir;
        fs::create_directories(job_dir);
        fs::copy_file(std::string(DRIVER_DIR) + "/" + all[i].module + ".drv", job_dir / "M.DRV");
        expected.push_back(run_emulated(all[i], w.root, job_dir));
        batch += "cd " + dir + "\r\nC:\\DOSHOST.COM M.DRV JOB.BIN OUT.BIN LOG.TXT\r\ncd \\\r\n";
    }
    write_file(w.c_dir / "RUN.BAT", batch);
    run_dosbox(w.c_dir, 240);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].label);
        const fs::path job_dir = w.c_dir / ("J" + std::to_string(i));
        const std::vector<uint8_t> log = read_file(job_dir / "LOG.TXT");
        EXPECT_EQ(std::string(log.begin(), log.end()), expected[i].log);
        for (const std::string& line : all[i].log_holds)
            EXPECT_NE(std::string(log.begin(), log.end()).find(line), std::string::npos) << line;
        EXPECT_TRUE(read_file(job_dir / "OUT.BIN") == expected[i].stream)
            << "the device streams differ (" << job_dir / "OUT.BIN" << ")";
        const auto left = files_left(job_dir);
        EXPECT_EQ(left.size(), expected[i].files.size()) << "files left on C:";
        for (const auto& [name, bytes] : expected[i].files) {
            ASSERT_TRUE(left.count(name)) << name << " is not on DOS's C:";
            EXPECT_TRUE(left.at(name) == bytes) << name << " differs";
        }
    }
}

// A broken job ends in the DOS host's own clear error, not in a hang or a crash.
TEST(DosBox, TheDosHostStopsWithAClearErrorOnABadJob) {
    Workspace w("dosbox-bad-jobs");
    const fs::path bad_slot = w.c_dir / "SLOT", missing = w.c_dir / "MISSING";
    fs::create_directories(bad_slot);
    fs::create_directories(missing);
    fs::copy_file(std::string(DRIVER_DIR) + "/postscript.drv", bad_slot / "M.DRV");
    // A job script whose one step calls slot 40 inside a page.
    std::vector<uint8_t> script = host::dos_job_script(host::parse_page_file("page\n  rect 0 0 9 9\nend\n", "j"), {});
    const auto step = std::find(script.begin(), script.end(), uint8_t('c'));
    ASSERT_NE(step, script.end());
    step[1] = 40;
    write_bytes(bad_slot / "JOB.BIN", script);
    write_bytes(missing / "JOB.BIN", script);
    write_file(w.c_dir / "RUN.BAT",
               "cd SLOT\r\nC:\\DOSHOST.COM M.DRV JOB.BIN OUT.BIN LOG.TXT\r\ncd \\\r\n"
               "cd MISSING\r\nC:\\DOSHOST.COM M.DRV JOB.BIN OUT.BIN LOG.TXT\r\ncd \\\r\n");
    run_dosbox(w.c_dir, 60);
    struct Case {
        fs::path dir;
        std::string error;
    };
    for (const Case& c : {Case{bad_slot, "error: a slot number outside the slot table in the job script\r\n"},
                          Case{missing, "error: cannot open: M.DRV\r\n"}}) {
        const std::vector<uint8_t> log = read_file(c.dir / "LOG.TXT");
        const std::string text(log.begin(), log.end());
        EXPECT_TRUE(text.size() >= c.error.size() && text.compare(text.size() - c.error.size(), c.error.size(), c.error) == 0)
            << c.dir << " logged: " << text;
    }
}

}  // namespace
