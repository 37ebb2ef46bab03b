// Where the package, the writable folder, the caches and the preferences
// live, and how the environment moves them.
#include "host/Paths.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace paths_test {

// Sets or clears environment variables for one test and restores them.
class Environment {
public:
    // The first call for a name records whether it was set and its value. Later calls for the same
    // name leave that record alone, so the destructor goes back to the state before the test and
    // not to a value set halfway through. A null value unsets the variable.
    void set(const char* name, const char* value)
    {
        if (_saved.find(name) == _saved.end()) {
            const char* old = std::getenv(name);
            // getenv returns a pointer into the environment, which the setenv below may overwrite,
            // so the value is copied into a string first. The flag tells an unset variable from
            // one set to an empty string.
            _saved[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment()
    {
        // A variable that was unset before is removed again; setting it to an empty string would
        // leave it present.
        for (const auto& entry : _saved) {
            if (entry.second.first)
                ::setenv(entry.first.c_str(), entry.second.second.c_str(), 1);
            else
                ::unsetenv(entry.first.c_str());
        }
    }

private:
    // Variable name to whether it was set, and its old value; the string means nothing when the
    // flag is false.
    std::map<std::string, std::pair<bool, std::string>> _saved;
};

// Makes a folder the working directory while it exists, then puts the
// previous one back.
class WorkingDirectory {
public:
    // The previous folder is recorded before the change. If it can't be read the change is not
    // tried, since there would be no way back.
    explicit WorkingDirectory(const std::string& folder)
    {
        // With a null buffer and size 0, glibc's getcwd allocates the result itself, so it has to
        // be freed here. It returns null on failure.
        char* const previous = ::getcwd(nullptr, 0);
        _previous = previous ? previous : "";
        std::free(previous);
        if (!_previous.empty() && ::chdir(folder.c_str()) == 0) {
            // The system is asked again instead of keeping the argument: getcwd gives an absolute
            // path without symbolic links, which may be spelled differently from the folder passed
            // in.
            char* const here = ::getcwd(nullptr, 0);
            _path = here ? here : "";
            std::free(here);
        }
    }
    ~WorkingDirectory()
    {
        // An empty previous folder means the constructor never left it, so there is nothing to
        // undo.
        if (!_previous.empty()) {
            EXPECT_EQ(::chdir(_previous.c_str()), 0);
        }
    }
    // A copy would change the working directory back a second time when it is destroyed.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    // The folder as the system names it; empty when it was not entered.
    const std::string& path() const { return _path; }

private:
    std::string _previous;
    std::string _path;
};

unsigned modeOf(const std::string& path)
{
    // The mask keeps the permission bits and drops the file type. A path that can't be read gives
    // 0, so a missing folder fails a comparison with 0700.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
}

TEST(PathsTest, UserFoldersFollowXdgUnlessOverridden)
{
    const std::string root = gxtest::tempDir("paths/xdg");
    Environment env;
    struct Case {
        const char* overrideVariable;
        const char* xdgVariable;
        std::string (*folder)();
    } cases[] = {
        {"GX_WRITABLE_PATH", "XDG_DATA_HOME", host::documentsFolder},
        {"GX_CACHE_PATH", "XDG_CACHE_HOME", host::cachesFolder},
        {"GX_PREFERENCES_PATH", "XDG_CONFIG_HOME", host::preferencesFolder},
    };
    for (const Case& c : cases) {
        const std::string xdg = root + "/" + c.xdgVariable;
        // The override has to be absent here, because the last step below shows that it wins over
        // the XDG variable.
        env.set(c.overrideVariable, nullptr);
        env.set(c.xdgVariable, xdg.c_str());
        const std::string expected = xdg + "/" + host::kApplicationId + "/";
        EXPECT_EQ(c.folder(), expected);
        EXPECT_EQ(modeOf(expected), 0700u) << "made for the user alone";

        // A relative XDG value is ignored: the home folder's default is used.
        env.set("HOME", (root + "/home").c_str());
        env.set(c.xdgVariable, "relative/dir");
        // rfind with position 0 only matches at the start, so this asks for the prefix alone and
        // leaves the rest of the default path open.
        EXPECT_EQ(c.folder().rfind(root + "/home/", 0), 0u) << c.xdgVariable;

        // The override is used as it is given: only a slash is added, and the application id is
        // not appended as it is under an XDG folder.
        const std::string own = root + "/own-" + c.overrideVariable;
        env.set(c.overrideVariable, own.c_str());
        EXPECT_EQ(c.folder(), own + "/");
        EXPECT_TRUE(host::isDirectory(own));
    }
}

TEST(PathsTest, ARelativeOverrideIsTakenFromTheWorkingDirectory)
{
    const std::string root = gxtest::tempDir("paths/relative");
    Environment env;
    std::string cwd;
    struct Case {
        const char* variable;
        std::string (*folder)();
    } cases[] = {
        {"GX_WRITABLE_PATH", host::documentsFolder},
        {"GX_CACHE_PATH", host::cachesFolder},
        {"GX_PREFERENCES_PATH", host::preferencesFolder},
    };
    std::vector<std::string> folders;
    {
        // The block ends before the folders are checked, so the checks run from another working
        // directory. They pass only if the relative values were made absolute when first asked
        // for.
        const WorkingDirectory inRoot(root);
        cwd = inRoot.path();
        ASSERT_FALSE(cwd.empty());
        for (const Case& c : cases) {
            // For the first case the value is "data/GX_WRITABLE_PATH", expected back as the
            // working directory plus "/data/GX_WRITABLE_PATH/".
            env.set(c.variable, (std::string("data/") + c.variable).c_str());
            folders.push_back(c.folder());
        }
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(cases[i].variable);
        EXPECT_EQ(folders[i], cwd + "/data/" + cases[i].variable + "/");
        EXPECT_TRUE(host::isDirectory(folders[i]));
        // The folder stays the one taken at the first question.
        EXPECT_EQ(cases[i].folder(), folders[i]);
    }
}

TEST(PathsTest, AnOverrideWithDotStepsMakesOnlyTheFolderItNames)
{
    const std::string root = gxtest::tempDir("paths/normalised");
    Environment env;
    const WorkingDirectory inRoot(root);
    const std::string& cwd = inRoot.path();
    ASSERT_FALSE(cwd.empty());
    // Each case names its own folders, since a relative value is resolved
    // once per variable.
    struct Case {
        const char* variable;
        std::string (*folder)();
        std::string value;
        std::string expected;  // under the working directory
        // Folders the value steps into and out of again; creating the path step by step as written
        // would leave them behind.
        std::vector<std::string> absent;
    } cases[] = {
        {"GX_WRITABLE_PATH", host::documentsFolder, "./w/../w2/", "w2/", {"w"}},
        {"GX_CACHE_PATH", host::cachesFolder, "c/./d/../../e/f", "e/f/", {"c", "c/d"}},
        {"GX_PREFERENCES_PATH", host::preferencesFolder, cwd + "/p/q/..//r/.", "p/r/", {"p/q"}},
    };
    // In the second case "c/./d/../../e/f" enters c and d, steps back out of both and ends at
    // "e/f/". In the third, the double slash and the final dot vanish from "p/q/..//r/.", leaving
    // "p/r/".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        env.set(c.variable, c.value.c_str());
        EXPECT_EQ(c.folder(), cwd + "/" + c.expected);
        EXPECT_TRUE(host::isDirectory(cwd + "/" + c.expected));
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(host::fileExists(cwd + "/" + absent)) << absent;
    }
}

TEST(PathsTest, ResourceFolderAndLookups)
{
    const std::string root = gxtest::tempDir("paths/resources");
    Environment env;
    env.set("GX_RESOURCE_PATH", nullptr);

    char exe[4096] = {};
    // readlink adds no terminating zero. The array starts zeroed and one byte is held back, so the
    // result is still a terminated string.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string exeFolder(exe);
    // Erasing from just after the last slash keeps the slash: "/x/bin/tests" becomes "/x/bin/".
    exeFolder.erase(exeFolder.rfind('/') + 1);
    EXPECT_EQ(host::resourceFolder(), exeFolder + "resources/");

    host::setResourceFolder(root + "/option");
    EXPECT_EQ(host::resourceFolder(), root + "/option/");
    env.set("GX_RESOURCE_PATH", root.c_str());
    EXPECT_EQ(host::resourceFolder(), root + "/") << "the environment wins over the option";
    // The option is not among the things the environment helper restores, so it is emptied by hand
    // before the test goes on.
    host::setResourceFolder("");

    ::mkdir((root + "/fonts").c_str(), 0755);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // lookups.
    std::ofstream(root + "/fonts/a.ttf") << "x";
    EXPECT_EQ(host::pathForResource("fonts/", "a.ttf"), root + "/fonts/a.ttf");
    // The folder may come with or without its final slash; the joined path has exactly one either
    // way.
    EXPECT_EQ(host::pathForResource("fonts", "a.ttf"), root + "/fonts/a.ttf");
    EXPECT_EQ(host::pathForResource("", "fonts"), root + "/fonts") << "folders count";
    EXPECT_EQ(host::pathForResource("fonts/", ""), root + "/fonts/");
    // A file that does not exist gives an empty string, not the path where it would have been.
    EXPECT_EQ(host::pathForResource("fonts/", "b.ttf"), "");
}

TEST(PathsTest, CreateDirectories)
{
    const std::string root = gxtest::tempDir("paths/mkdir");
    EXPECT_TRUE(host::createDirectories(root + "/a/b/c", 0700));
    EXPECT_TRUE(host::isDirectory(root + "/a/b/c"));
    // Asking for a folder that already exists counts as success.
    EXPECT_TRUE(host::createDirectories(root + "/a/b/c"));
    std::ofstream(root + "/file") << "x";
    // A plain file in the middle of the path can't hold a folder, so the call fails, and the
    // checks below find the file still there as a file.
    EXPECT_FALSE(host::createDirectories(root + "/file/sub"));
    EXPECT_FALSE(host::createDirectories(""));
    EXPECT_TRUE(host::fileExists(root + "/file"));
    EXPECT_FALSE(host::isDirectory(root + "/file"));
}

}  // namespace paths_test
