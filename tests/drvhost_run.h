// Runs the drvhost binary as a user's shell would, for the tests of its command line.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct DrvhostRun {
    int exit_code;       // -1 when drvhost did not exit normally
    std::string output;  // standard output and error, unless `args` sends one elsewhere
};

// `args` are shell words after the binary, redirections included: they come after
// drvhost's own 2>&1, so a "2>FILE" among them takes the error stream away.
// `directory`, when given, is where drvhost runs.
inline DrvhostRun run_drvhost(const std::string& args, const std::string& directory = "") {
    const std::string command =
        (directory.empty() ? "" : "cd '" + directory + "' && ") + "'" + DRVHOST + "' 2>&1 " + args;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {-1, "cannot run " + command};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
