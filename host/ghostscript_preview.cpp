/*
 * Renders a PostScript stream by running gs as a child process and reading back the pictures it
 * writes. The prologue and the job go into a temporary directory as two files, given to gs in that
 * order so that the definitions are in place when the job starts. gs writes a numbered file per
 * page, and its messages go to a log there. The directory lasts until render_postscript is left,
 * so the log can still be quoted in an exception and the pages loaded before it is removed.
 */
#include "host/ghostscript_preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawnp so that gs inherits this process's environment.
extern char** environ;

namespace host {
namespace fs = std::filesystem;

// A printer keeps its wait time-out as a number in statusdict; Ghostscript has
// none (or a procedure), so the prolog's "get ... lt" would stop the job.
const char* const SPOOLER_PROLOGUE = "%!\nstatusdict /waittimeout 300 put\n";

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "drvhost-gs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for Ghostscript");
        path = pattern;
    }
    ~TempDir() {
        // The error_code overload reports a failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void write_file(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs gs without a shell; its messages go to `log`. Returns its exit status.
int run_gs(const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, gs meets end of file instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This must come after stdout is opened: stderr then shares the log's file position, and
    // neither output overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The pointers refer to the strings in args, which outlive the spawn call; the list must end
    // in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gs", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run gs (Ghostscript): is it installed?");
    int status = 0;
    // A signal can interrupt the wait while gs is still running, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("lost the gs process");
    // Death by a signal is reported as shells do it: signal 9 gives 137, which cannot be mistaken
    // for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The last lines Ghostscript printed: its reason for stopping.
std::string tail_of(const fs::path& log) {
    std::ifstream in(log);
    std::string line, text;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    // With five lines kept, i starts at 2 and the last three are joined; with three or fewer it
    // starts at 0.
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) text += (text.empty() ? "" : " / ") + lines[i];
    return text.empty() ? "no message" : text;
}

}  // namespace

std::vector<RgbPicture> render_postscript(const std::vector<uint8_t>& stream, int dpi) {
    if (dpi <= 0) throw std::runtime_error("resolution must be positive");
    TempDir dir;
    size_t size = stream.size();
    // Just one trailing 0x03 is dropped, and the size test keeps an empty stream from being
    // indexed.
    if (size > 0 && stream[size - 1] == 0x03) --size;
    write_file(dir.path / "spooler.ps", SPOOLER_PROLOGUE, std::char_traits<char>::length(SPOOLER_PROLOGUE));
    write_file(dir.path / "job.ps", stream.data(), size);
    const fs::path log = dir.path / "gs.log";
    const int status = run_gs({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ppmraw",
                               "-r" + std::to_string(dpi), "-sPAPERSIZE=letter", "-dFIXEDMEDIA",
                               "-sOutputFile=" + (dir.path / "page-%04d.ppm").string(),
                               (dir.path / "spooler.ps").string(), (dir.path / "job.ps").string()},
                              log);
    if (status != 0)
        throw std::runtime_error("Ghostscript stopped with status " + std::to_string(status) + ": " + tail_of(log));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().extension() == ".ppm") files.push_back(e.path());
    // Directory order is unspecified. The zero-padded numbers make name order page order up to
    // page 9999: page-0002 sorts before page-0010.
    std::sort(files.begin(), files.end());
    std::vector<RgbPicture> pages;
    for (const fs::path& f : files) pages.push_back({read_picture(f.string()), double(dpi)});
    return pages;
}

}  // namespace host
