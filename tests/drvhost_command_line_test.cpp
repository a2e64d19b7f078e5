// drvhost's command line as a user meets it: a mistake is named in one line that
// points to --help, an option is checked against the module's table before the
// job, and a failed job names its statuses' meanings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "deliverables.h"
#include "drvhost_run.h"
#include "host/module_options.h"

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// drvhost starts. An existing file of the same name is overwritten, so each test uses a name of
// its own.
std::string page_file(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

const std::string PAGE = "page\n  grey 0\n  rect 0 0 20 20\nend\n";

TEST(DrvhostCommandLine, UsageErrorsSayWhatWasWrongInOneLine) {
    const std::string module = driver_path("escp24-wide"), pages = page_file("cl-usage.txt", PAGE);
    const std::string out = " -o " + ::testing::TempDir() + "cl-out.bin";
    // Arguments count as swapped only when the second one is a module image. With two page files
    // there is nothing to swap, and the first is reported as having no MZ header.
    const struct {
        std::string args, message;
    } cases[] = {
        {module + " " + pages, "drvhost: missing -o OUTPUT; see drvhost --help\n"},
        {module + " " + pages + out + " --bogus", "drvhost: unknown flag --bogus; see drvhost --help\n"},
        {module + " " + pages + out + " --option", "drvhost: --option needs a value; see drvhost --help\n"},
        {module + " " + pages + out + " --option 2", "drvhost: --option 2: wants N=V; see drvhost --help\n"},
        {pages + " " + module + out,
         "drvhost: arguments swapped: " + module + " is the module image and " + pages +
             " is not; the image comes first; see drvhost --help\n"},
        {pages + " " + pages + out, "drvhost: " + pages + " is not a module image (no MZ header); see drvhost --help\n"},
        {module + " " + pages + out + " extra", "drvhost: unexpected argument extra; see drvhost --help\n"},
        {module + " " + pages + out + " --key abc", "drvhost: --key abc: not a number; see drvhost --help\n"},
    };
    for (const auto& c : cases) {
        const DrvhostRun o = run_drvhost(c.args);
        // 2 stands for a command line that was refused, 1 for a job that ran and failed.
        EXPECT_EQ(o.exit_code, 2) << c.args;
        // The whole output is compared, so a second line or a usage text after the message would
        // fail the test.
        EXPECT_EQ(o.output, c.message) << c.args;
    }
}

TEST(DrvhostCommandLine, OptionsAreCheckedBeforeTheJob) {
    const std::string module = driver_path("escp24-wide"), pages = page_file("cl-checked.txt", PAGE);
    const std::string out = ::testing::TempDir() + "cl-checked.bin";
    // A file left by an earlier run would make the check for a missing output fail.
    std::remove(out.c_str());
    const auto table = host::module_options("escp24-wide");
    // Taken from the same table that drvhost describes, so the expected messages follow a change
    // in its wording. Option 2 has to exist in the table, as the result is dereferenced unchecked.
    const std::string resolution = host::describe(*table->option(2));
    // One case for each kind of refusal: a word that names no value, a number beyond the option's
    // 0 to 2, and an option the module doesn't have.
    const struct {
        std::string setting, message;
    } refused[] = {
        {"2=abc", "drvhost: --option 2=abc: 'abc' is neither a number nor a value's name; " + resolution + "\n"},
        {"2=7", "drvhost: --option 2=7: 7 is out of range; " + resolution + "\n"},
        {"9=1", "drvhost: --option 9=1: escp24-wide has no option 9 (its options: 1, 2, 3, 4; see --options)\n"},
    };
    for (const auto& c : refused) {
        const DrvhostRun o = run_drvhost(module + " " + pages + " -o " + out + " --option " + c.setting);
        EXPECT_EQ(o.exit_code, 2) << c.setting;
        EXPECT_EQ(o.output, c.message);
    }
    // This has to come before the two runs below, which are accepted and write to the same path.
    EXPECT_FALSE(std::ifstream(out)) << "a refused option runs no job";

    const DrvhostRun named = run_drvhost(module + " " + pages + " -o " + out + " --option 2=360x180");
    EXPECT_EQ(named.exit_code, 0) << named.output;
    // --raw-option skips the table, so the 7 refused above reaches the module, and the job still
    // succeeds.
    const DrvhostRun raw = run_drvhost(module + " " + pages + " -o " + out + " --raw-option 2=7");
    EXPECT_EQ(raw.exit_code, 0) << "the module's own handling of a bad value: " << raw.output;
}

TEST(DrvhostCommandLine, OptionsListsTheTableOneOptionALine) {
    for (const char* name : {"escp24-wide", "hpgl", "dpalette"}) {
        const auto table = host::module_options(name);
        std::string expected;
        // Numbered options come first, then string options, each in table order; the comparison is
        // exact, so the order counts.
        for (const host::ModuleOption& o : table->options) expected += host::describe(o) + "\n";
        for (const host::StringOption& s : table->strings) expected += host::describe(s) + "\n";
        const DrvhostRun o = run_drvhost("--options " + driver_path(name));
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(o.output, expected);
    }
    // The loop above compares drvhost with describe() itself and would miss a mistake common to
    // both, so one line is spelled out here. The leading newline shows that it starts a line of
    // its own.
    EXPECT_NE(run_drvhost("--options " + driver_path("escp24-wide"))
                  .output.find("\noption 2 resolution: 0 60x60 (60 x 60 dpi, draft); 1 180x180 (180 x 180 dpi); "
                               "2 360x180 (360 x 180 dpi, lighter tones); default 0 (60x60)\n"),
              std::string::npos);
}

TEST(DrvhostCommandLine, AFailedJobNamesBothStatuses) {
    // A spool directory that does not exist on drive C:.
    const std::string pages = page_file("cl-nodir.txt", "string-option -1 \"\\\\NOPE\\\\\"\n" + PAGE);
    const std::string stream = ::testing::TempDir() + "cl-fail.bin";
    // statuses is searched for within the output, so it may stop early: "close status 3 (" fixes
    // the number and leaves its meaning open. The cmyspool-wide text runs to the newline and shows
    // that a status of 0 gets no meaning in brackets.
    const struct {
        std::string module, options, statuses;
    } cases[] = {
        // The close reports the failed open too.
        {"threepass", "",
         "drvhost: the job failed: open status 2 (a spool file could not be created in the spool directory), close "
         "status 3 ("},
        {"cmyspool-wide", " --option 2=raster",
         "drvhost: the job failed: open status 0, close status 2 (a spool file could not be created in the spool "
         "directory)\n"},
        // No dpalette.cfg on drive C:.
        {"dpalette", " --option 0=lpt1 --option 1=512wide",
         "drvhost: the job failed: open status 2 (no readable dpalette.cfg, or no usable camera or film answer), close "
         "status "},
    };
    for (const auto& c : cases) {
        // The three cases share one output path, so without this the stream of one case would
        // satisfy the check of the next.
        std::remove(stream.c_str());
        const DrvhostRun o = run_drvhost(driver_path(c.module) + " " + pages + " -o " + stream + c.options);
        EXPECT_EQ(o.exit_code, 1) << c.module;
        EXPECT_NE(o.output.find(c.statuses), std::string::npos) << o.output;
        EXPECT_TRUE(std::ifstream(stream)) << c.module << ": a failed job still writes its stream";
    }
}

}  // namespace
