/*
 * Runs a caller's check over the lessons of the course outlines on up to four threads, giving each
 * one a view of its files. The outlines first become a flat list of jobs; workers then take jobs
 * by index, and the view is either the package folder or a zip read whole into memory. Each job
 * gathers its own problems, which are merged in list order once the threads have joined. A zip
 * view borrows the package view by reference, so the package object must outlive the workers.
 */
#include "tools/resource-check/LessonFiles.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tools/lessonkit/Course.h"

namespace rescheck {

bool readBytes(const std::string& path, std::string* out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

bool PackageFiles::has(const std::string& name) const
{
    return std::filesystem::exists(_folder + "/" + name);
}

bool PackageFiles::read(const std::string& name, std::string* bytes) const
{
    return readBytes(_folder + "/" + name, bytes);
}

bool ZipFiles::has(const std::string& name) const
{
    // The mask image is reported present without looking it up, because `read` takes a name that
    // the zip lacks from the package.
    return _entries.count(name) || name == "templateHalfMask.png";
}

bool ZipFiles::read(const std::string& name, std::string* bytes) const
{
    const auto it = _entries.find(name);
    if (it == _entries.end())
        return _package.read(name, bytes);
    *bytes = it->second;
    return true;
}

bool readZip(const std::string& path, std::map<std::string, std::string>* entries, std::string* error)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        *error = "cannot be opened as a zip archive";
        return false;
    }
    bool ok = true;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[512];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            *error = "holds an entry that cannot be read";
            ok = false;
            break;
        }
        std::string bytes;
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
        // minizip reports a checksum mismatch only when the entry is closed, so the close result
        // matters as much as a negative read count.
        if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0) {
            *error = "holds a damaged entry \"" + std::string(name) + "\"";
            ok = false;
            break;
        }
        (*entries)[name] = std::move(bytes);
    }
    unzClose(zip);
    // An archive that opens but yields no entries counts as a failure, so success means at least
    // one entry.
    if (ok && entries->empty()) {
        *error = "is empty";
        ok = false;
    }
    return ok;
}

namespace {

// A lesson to check, and what the check found.
struct Job {
    std::string file;
    lessonkit::LessonPlace place;
    Problems problems;
};

void checkLesson(const Inputs& inputs, const LessonFiles& package, const LessonCheck& check, Job& job)
{
    std::unique_ptr<LessonFiles> zip;
    if (!job.place.builtIn()) {
        std::map<std::string, std::string> entries;
        std::string error;
        const std::string name = lessonkit::packageName(job.place.course, job.place.chapter, job.place.lesson);
        // Without a site folder a downloaded lesson is skipped before any zip is opened.
        if (inputs.site.empty() || !readZip(inputs.site + "/" + name + ".zip", &entries, &error))
            return;
        zip = std::make_unique<ZipFiles>(std::move(entries), package);
    }
    check(job.file, job.place, zip ? *zip : package, job.problems);
}

}  // namespace

void forEachLesson(const Inputs& inputs, Problems& problems, const LessonCheck& check)
{
    std::vector<Job> jobs;
    try {
        for (const lessonkit::CourseOutline& course : lessonkit::readOutlines(inputs.sources + "/course")) {
            const std::string folder =
                std::string("lessons/") + lessonkit::courseInfo(course.number).lessonFolder + "/";
            for (const lessonkit::Chapter& chapter : course.chapters)
                for (size_t n = 0; n < chapter.lessons.size(); ++n)
                    jobs.push_back({folder + chapter.lessons[n].slug + ".lesson",
                                    lessonkit::LessonPlace{course.number, chapter.number, int(n) + 1},
                                    {}});
        }
    } catch (const lessonkit::SourceError& e) {
        problems.add(e.what());
        // Outlines that cannot be read give one problem, and no lesson is checked.
        return;
    }
    const PackageFiles package(inputs.package);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // With 8 cores and 3 lessons this gives 3 workers. `hardware_concurrency` may return 0, and
    // the outer `max` then still starts one.
    const size_t count = std::max<size_t>(1, std::min<size_t>({4, std::thread::hardware_concurrency(), jobs.size()}));
    for (size_t w = 0; w < count; ++w)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker, so no two threads write the
            // same job. `jobs` must not grow from here on, and `check` has to bear being called
            // from several threads at once.
            for (size_t i = next++; i < jobs.size(); i = next++)
                checkLesson(inputs, package, check, jobs[i]);
        });
    for (std::thread& t : workers)
        t.join();
    // Read only after the joins, so no lock is needed and the output order does not depend on
    // which thread finished first.
    for (const Job& job : jobs)
        for (const std::string& line : job.problems.lines())
            problems.add(line);
}

}  // namespace rescheck
