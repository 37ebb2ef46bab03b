// resource-check --package DIR --sources DIR [--site DIR] [--only NAME]...
// Prints one line per problem and exits 1 when there is any.
#include "tools/resource-check/Check.h"

#include <cstdio>
#include <cstring>

// Turns the command line into the inputs and the check names for one runChecks call, and keeps
// status 2 for arguments it cannot use, apart from the 0 or 1 that reports the result.
int main(int argc, char** argv)
{
    rescheck::Inputs inputs;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        // An option in last place has no value: with argc 2, i = 1 gives 2 < 2, false, so it ends
        // at the usage message.
        const bool hasValue = i + 1 < argc;
        // Taking the value advances i past it. A repeated option keeps its last value, while
        // --only collects them.
        if (!std::strcmp(argv[i], "--package") && hasValue)
            inputs.package = argv[++i];
        else if (!std::strcmp(argv[i], "--sources") && hasValue)
            inputs.sources = argv[++i];
        else if (!std::strcmp(argv[i], "--site") && hasValue)
            inputs.site = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && hasValue)
            only.emplace_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: resource-check --package DIR --sources DIR [--site DIR] [--only NAME]...\n");
            return 2;
        }
    }
    // An empty value counts as a missing one; the site may stay empty.
    if (inputs.package.empty() || inputs.sources.empty()) {
        std::fprintf(stderr, "resource-check: --package and --sources are required\n");
        return 2;
    }
    const rescheck::Problems problems = rescheck::runChecks(inputs, only);
    for (const std::string& line : problems.lines())
        std::printf("%s\n", line.c_str());
    if (problems.empty())
        std::printf("resource-check: the package is complete\n");
    return problems.empty() ? 0 : 1;
}
