// SPDX-License-Identifier: GPL-3.0-or-later
// Times whole processes in turns, so that a busy machine's noise falls on all of them alike:
//
//   bench_runs RUNS OUTPUT -- COMMAND ARGS... [-- COMMAND ARGS...]...
//
// Runs each command once per round, RUNS rounds, its standard output and error to the file OUTPUT (a file:
// GNU grep stops at its first match when it writes to /dev/null). Prints one line per command: the median
// wall time and the median processor time (user + system) in milliseconds, and the command's exit status
// of the last round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: bench_runs RUNS OUTPUT -- COMMAND ARGS... [-- COMMAND ARGS...]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char* output = argv[2];
    std::vector<std::vector<char*>> commands;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    std::vector<std::vector<double>> wall(commands.size()), cpu(commands.size());
    std::vector<int> status(commands.size(), 0);
    for (int r = 0; r < runs; ++r) {
        for (size_t c = 0; c < commands.size(); ++c) {
            std::vector<char*> args = commands[c];
            args.push_back(nullptr);
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                const int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, 1);
                dup2(fd, 2);
                execvp(args[0], args.data());
                _exit(127);
            }
            int st = 0;
            rusage usage{};
            wait4(pid, &st, 0, &usage);
            const auto end = std::chrono::steady_clock::now();
            wall[c].push_back(std::chrono::duration<double, std::milli>(end - start).count());
            cpu[c].push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
            status[c] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
    }
    for (size_t c = 0; c < commands.size(); ++c)
        std::printf("%.1f %.1f %d\n", Median(wall[c]), Median(cpu[c]), status[c]);
    return 0;
}
