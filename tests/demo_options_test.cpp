// scripts/demo.sh passes each module the arguments scripts/demo-options.txt
// gives it: with them, drvhost opens one module of every kind on the sample
// page and closes it cleanly (the film recorders open only with them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "drvhost_run.h"
#include "scratch_dir.h"

namespace {
namespace fs = std::filesystem;

const fs::path TOP = fs::path(SCRIPTS_DIR).parent_path();

// The arguments the demo's table gives the module, as one string.
std::string demo_arguments(const std::string& module) {
    std::ifstream in(TOP / "scripts" / "demo-options.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, rest, w;
        words >> first;
        if (first != module) continue;
        while (words >> w) rest += " " + w;
        return rest;
    }
    return "";
}

TEST(Demo, ItsOptionsOpenAModuleOfEveryKind) {
    const ScratchDir scratch("demo-test");
    const fs::path& dir = scratch.path;
    for (const char* module : {"escp24-wide", "postscript", "hpgl", "cmyspool-small", "pcl5", "pclcolour", "threepass",
                               "udkpage", "mono-blocks", "dpalette", "filmrec", "screenfilm"}) {
        const DrvhostRun o = run_drvhost("'" + std::string(DRIVER_DIR) + "/" + module + ".drv' examples/sample-page.txt -o '" +
                                             (dir / "stream.bin").string() + "'" + demo_arguments(module),
                                         TOP.string());
        EXPECT_EQ(o.exit_code, 0) << module << ": " << o.output;
        EXPECT_NE(o.output.find("(open 0, close 0)"), std::string::npos) << module << ": " << o.output;
    }
}

}  // namespace
