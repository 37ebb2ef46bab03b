// The command line the benchmarks share: [--frames F] [N ...].
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Args {
    int frames = 30;
    std::vector<int> counts;
};

// Fills `args` from the command line, with `defaults` when no count is
// given. Returns -1 to go on, or the exit code to end with (0 after --help,
// 2 on a bad argument).
inline int parseArgs(int argc, char** argv, const char* program, const std::vector<int>& defaults, Args& args)
{
    auto usage = [program] { std::fprintf(stderr, "usage: %s [--frames F] [N ...]\n", program); };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            args.frames = std::atoi(argv[++i]);
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            const int n = std::atoi(arg.c_str());
            if (n <= 0) {
                usage();
                return 2;
            }
            args.counts.push_back(n);
        }
    }
    if (args.frames <= 0) {
        usage();
        return 2;
    }
    if (args.counts.empty())
        args.counts = defaults;
    return -1;
}

}  // namespace bench
