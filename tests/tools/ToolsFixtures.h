// Shared pieces of the content tools' tests: property-list files, a small
// lesson source and a small course to build, and resource-check run as
// built.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/PropertyList.h"
#include "tools/lessonkit/Course.h"

namespace toolstest {

inline host::PlistNode readPlist(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    host::PlistNode root;
    EXPECT_TRUE(host::parsePropertyList(bytes.data(), bytes.size(), &root)) << path;
    return root;
}

// The value of a dictionary's key, to change it; null when absent.
inline host::PlistNode* member(host::PlistNode& dict, const std::string& key)
{
    for (size_t i = 0; i < dict.keys.size(); ++i)
        if (dict.keys[i] == key)
            return &dict.children[i];
    return nullptr;
}

// The seven language lines of a text, indented.
inline std::string texts(const std::string& text, const std::string& indent = "  ")
{
    std::string out;
    for (const char* code : kLanguageCodes)
        out += indent + code + " " + text + " (" + code + ")\n";
    return out;
}

// A small lesson: a tap on a navigator row, a key step, a menu revealed over
// the previous screen, and the closing screen.
inline std::string smallLesson()
{
    return "project Demo\n"
           "  folder Demo\n"
           "    file ContentView.swift\n"
           "      | struct ContentView: View {\n"
           "      |     var body: some View { Text(\"Hi\") }\n"
           "      | }\n"
           "app main\n"
           "  text Hi\n"
           "screen\n"
           "  editor ContentView.swift\n"
           "step\n"
           "  tap navigator:ContentView.swift\n" +
           texts("Click.") +
           "step\n"
           "  screen\n"
           "    selected ContentView.swift\n"
           "  keys command r\n" +
           texts("Press.") +
           "step\n"
           "  screen\n"
           "    menu Product\n"
           "  animation reveal menu\n"
           "  tap menu:Run bar\n" +
           texts("Choose.") +
           "end\n"
           "  screen\n"
           "    menu none\n";
}

inline void writeText(const std::string& path, const std::string& content)
{
    std::ofstream(path) << content;
}

inline std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the first `from` of the file with `to`; false when it has none.
inline bool replaceIn(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = readText(path);
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    writeText(path, text);
    return true;
}

// The 1-based number of the `nth` line of the file that is exactly `line`
// (0 when there is none).
inline int lineOf(const std::string& path, const std::string& line, int nth = 1)
{
    std::istringstream in(readText(path));
    std::string l;
    for (int number = 1; std::getline(in, l); ++number) {
        if (l == line && --nth == 0)
            return number;
    }
    return 0;
}

// resources/ of a small course: every chapter of the five courses, three
// built-in lessons in course 1 chapter 1 and one downloaded lesson in
// course 2 chapter 1, all of them the small lesson.
inline void writeSmallCourse(const std::string& sources)
{
    std::filesystem::create_directories(sources + "/course");
    for (int c = 1; c <= lessonkit::kCourseCount; ++c) {
        const lessonkit::CourseInfo& info = lessonkit::courseInfo(c);
        std::string outline = "course " + std::to_string(c) + "\ntitle\n" + texts("Course") + "tip\n" + texts("Tip");
        for (int ch = 1; ch <= info.chapters; ++ch) {
            outline += "chapter " + std::to_string(ch) + "\n  title\n" + texts("Chapter", "    ");
            const int lessons = ch == 1 ? (c == 1 ? 3 : c == 2 ? 1 : 0) : 0;
            for (int l = 1; l <= lessons; ++l) {
                outline += "  lesson demo" + std::to_string(l) + "\n" + texts("Lesson", "    ");
                const std::string folder = sources + "/lessons/" + info.lessonFolder;
                std::filesystem::create_directories(folder);
                writeText(folder + "/demo" + std::to_string(l) + ".lesson", smallLesson());
            }
        }
        writeText(sources + "/course/course" + std::to_string(c) + ".outline", outline);
    }
}

struct CheckRun {
    int status = -1;
    std::string output;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
            all.push_back(line);
        return all;
    }
};

// Runs the tool with the arguments (no shell) and keeps what it prints. It
// may run on several threads at once: its pipe is closed on exec, so that no
// other run's child holds it open.
inline CheckRun runCheck(const std::vector<std::string>& args)
{
    std::vector<std::string> copies = args;
    std::string tool = GX_RESOURCE_CHECK;
    std::vector<char*> argv{tool.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    CheckRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace toolstest
