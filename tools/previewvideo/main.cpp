// previewvideo: the lesson lists' preview videos, filmed from the built
// lessons by the application's own lesson players (LessonFilm.h).
//
//   previewvideo --sources <resources> --package <dir> --site <dir> --state <dir>
//       films every video the lists ask for (tutorials/lists/LessonPreviews.h)
//       that the site lacks, or whose lesson, shared art or this program
//       changed since it was filmed, into the site; removes the site's videos
//       that no lesson asks for. The videos are filmed side by side, one
//       process each, GX_JOBS (else one per processor) at once; the state
//       folder keeps what each was filmed from and the log of each film.
//   previewvideo --package <dir> --site <dir> --lesson <course>.<chapter>.<lesson> --output <file.mp4>
//                [--work <dir>]
//       films one lesson; the run's writable folder, preferences and caches
//       lie in the work folder (<file.mp4>.work by default), removed at the
//       end.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/lessonkit/Source.h"
#include "tools/previewvideo/LessonFilm.h"
#include "tools/previewvideo/PreviewList.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string sources;
    std::string package;
    std::string site;
    std::string state;
    std::string lesson;
    std::string output;
    std::string work;
};

int usage()
{
    std::fprintf(stderr, "usage: previewvideo --sources <resources> --package <dir> --site <dir> --state <dir>\n"
                         "       previewvideo --package <dir> --site <dir> --lesson <course>.<chapter>.<lesson> "
                         "--output <file.mp4> [--work <dir>]\n");
    return 2;
}

bool parse(int argc, char** argv, Options* options)
{
    const std::map<std::string, std::string*> named = {
        {"--sources", &options->sources}, {"--package", &options->package}, {"--site", &options->site},
        {"--state", &options->state},     {"--lesson", &options->lesson},   {"--output", &options->output},
        {"--work", &options->work}};
    for (int i = 1; i < argc; ++i) {
        const auto found = named.find(argv[i]);
        if (found == named.end() || i + 1 >= argc)
            return false;
        *found->second = argv[++i];
    }
    return !options->package.empty() && !options->site.empty();
}

// Films one lesson in this process.
int filmOne(const Options& options)
{
    previewvideo::LessonToFilm lesson;
    char end = 0;
    if (std::sscanf(options.lesson.c_str(), "%d.%d.%d%c", &lesson.course, &lesson.chapter, &lesson.lesson, &end) != 3 ||
        options.output.empty())
        return usage();
    lesson.package = options.package;
    lesson.site = options.site;
    lesson.output = options.output;
    lesson.workFolder = options.work.empty() ? options.output + ".work" : options.work;
    fs::remove_all(lesson.workFolder);
    fs::create_directories(lesson.workFolder);
    // The run's preferences, writable folder and caches are its own.
    ::setenv("GX_PREFERENCES_PATH", (lesson.workFolder + "/preferences/").c_str(), 1);
    ::setenv("GX_CACHE_PATH", (lesson.workFolder + "/caches/").c_str(), 1);
    ::setenv("GX_WRITABLE_PATH", (lesson.workFolder + "/writable/").c_str(), 1);
    // The software GL driver draws on this thread: the films run side by side.
    ::setenv("LP_NUM_THREADS", "0", 0);
    previewvideo::FilmReport report;
    std::string error;
    const bool ok = previewvideo::filmLesson(lesson, previewvideo::FilmSettings(), &report, &error);
    fs::remove_all(lesson.workFolder);
    if (!ok) {
        std::fprintf(stderr, "previewvideo: lesson %s: %s\n", options.lesson.c_str(), error.c_str());
        return 1;
    }
    std::printf("previewvideo: lesson %s: %.1f s at %.2fx, %d of %d steps\n", options.lesson.c_str(), report.seconds,
                report.speed, report.stepsShown, report.steps);
    return 0;
}

// How many films run at once: GX_JOBS when it is set, else one per
// processor this process may run on.
size_t jobCount()
{
    if (const char* env = std::getenv("GX_JOBS"))
        if (std::atoi(env) > 0)
            return static_cast<size_t>(std::atoi(env));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return 1;
}

std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The first line of a file, or its last one.
std::string lineOf(const std::string& path, bool last)
{
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            text = line;
        if (!last)
            break;
    }
    return text;
}

// One film of the pool: its process, and what to keep once it is done.
struct Film {
    previewvideo::PreviewVideo video;
    std::string digest;
    pid_t process = -1;
};

// Starts this program on one lesson, its output in the film's log.
bool startFilm(Film& film, const Options& options, const std::string& self)
{
    const std::string lesson = std::to_string(film.video.course) + "." + std::to_string(film.video.chapter) + "." +
                               std::to_string(film.video.lesson);
    const std::string output = options.site + "/" + film.video.file;
    const std::string log = options.state + "/" + film.video.file + ".log";
    const std::string work = options.state + "/" + film.video.file + ".work";
    std::vector<std::string> args = {self, "--package", options.package, "--site", options.site};
    args.insert(args.end(), {"--lesson", lesson, "--output", output, "--work", work});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawn(&film.process, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
}

// Films the videos side by side; true when every one was made.
bool filmAll(std::vector<Film>& films, const Options& options)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const size_t jobs = jobCount();
    std::map<pid_t, Film*> running;
    size_t next = 0;
    bool ok = true;
    while (next < films.size() || !running.empty()) {
        while (next < films.size() && running.size() < jobs) {
            Film& film = films[next++];
            if (!startFilm(film, options, self)) {
                std::fprintf(stderr, "previewvideo: %s: cannot start a film\n", film.video.file.c_str());
                ok = false;
                continue;
            }
            running[film.process] = &film;
        }
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        const auto found = running.find(done);
        if (found == running.end())
            continue;
        Film& film = *found->second;
        running.erase(found);
        const std::string log = options.state + "/" + film.video.file + ".log";
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ofstream(options.state + "/" + film.video.file + ".digest") << film.digest << "\n";
            std::printf("%s\n", lineOf(log, true).c_str());
        } else {
            // A film that broke off leaves nothing half-made behind.
            fs::remove(options.site + "/" + film.video.file + ".part");
            fs::remove_all(options.state + "/" + film.video.file + ".work");
            // The film's whole log says why.
            std::ifstream in(log);
            std::fprintf(stderr, "previewvideo: %s failed:\n%s\n", film.video.file.c_str(),
                         std::string(std::istreambuf_iterator<char>(in), {}).c_str());
            ok = false;
        }
    }
    return ok;
}

int filmWhatChanged(const Options& options)
{
    if (options.sources.empty() || options.state.empty())
        return usage();
    std::vector<previewvideo::PreviewVideo> videos;
    try {
        videos = previewvideo::previewVideos(options.sources);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "previewvideo: %s\n", e.what());
        return 1;
    }
    fs::create_directories(options.state);
    const std::string program = hex(previewvideo::fileDigest("/proc/self/exe"));
    const std::string shared = hex(previewvideo::sharedFilesDigest(options.package));
    std::vector<Film> films;
    std::set<std::string> wanted;
    for (const previewvideo::PreviewVideo& video : videos) {
        wanted.insert(video.file);
        Film film;
        film.video = video;
        film.digest = program + shared + hex(previewvideo::lessonDigest(video, options.package, options.site));
        const std::string digestPath = options.state + "/" + video.file + ".digest";
        if (fs::exists(options.site + "/" + video.file) && lineOf(digestPath, false) == film.digest)
            continue;
        fs::remove(digestPath);
        films.push_back(film);
    }
    // Videos of an earlier build that no lesson asks for any more.
    for (const fs::directory_entry& entry : fs::directory_iterator(options.site))
        if (entry.path().extension() == ".mp4" && !wanted.count(entry.path().filename().string()))
            fs::remove(entry.path());
    const bool ok = filmAll(films, options);
    std::printf("previewvideo: %zu videos, %zu filmed\n", videos.size(), films.size());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options))
        return usage();
    return options.lesson.empty() ? filmWhatChanged(options) : filmOne(options);
}
