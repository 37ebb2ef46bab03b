// lessonbuild: builds config.plist and every lesson from resources/.
//
//   lessonbuild --sources <resources> --package <dir> --site <dir> [--stamp <file>]
//
// Built-in lessons go into the application package, downloaded lessons into
// the site as zip packages, and the preview pictures the lesson lists ask
// for into the site. The stamp file lists
// what was written; files of an earlier run that this run no longer makes
// are removed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tools/lessonkit/Builder.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lessonbuild --sources <resources> --package <dir> --site <dir> [--stamp <file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    lessonkit::BuildOptions options;
    std::string stamp;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--sources") && hasValue)
            options.sources = argv[++i];
        else if (!std::strcmp(argv[i], "--package") && hasValue)
            options.package = argv[++i];
        else if (!std::strcmp(argv[i], "--site") && hasValue)
            options.site = argv[++i];
        else if (!std::strcmp(argv[i], "--stamp") && hasValue)
            stamp = argv[++i];
        else
            return usage();
    }
    if (options.sources.empty() || options.package.empty() || options.site.empty())
        return usage();
    lessonkit::BuildReport report;
    try {
        report = lessonkit::buildAll(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lessonbuild: %s\n", e.what());
        return 1;
    }
    if (!stamp.empty()) {
        std::set<std::string> now(report.files.begin(), report.files.end());
        std::ifstream previous(stamp);
        std::string line;
        while (std::getline(previous, line))
            if (!line.empty() && !now.count(line))
                std::filesystem::remove(line);
        std::ofstream out(stamp, std::ios::trunc);
        for (const std::string& f : report.files)
            out << f << "\n";
    }
    std::printf("lessonbuild: %d lessons, %zu files\n", report.lessons, report.files.size());
    return 0;
}
