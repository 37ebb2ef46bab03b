// The user-defaults store: typed values in the preferences file, the
// migration of the legacy settings file, and a store that survives a
// process killed while writing.
#include "foundation/UserDefault.h"

#include "host/Preferences.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "support/KillAtChange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace user_default_test {

using gx::UserDefault;
using host::PlistNode;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = gxtest::tempDir(std::string("userdefault/") + info->name());
        preferences = root + "/config/";
        caches = root + "/caches/";
        ::setenv("GX_PREFERENCES_PATH", preferences.c_str(), 1);
        ::setenv("GX_CACHE_PATH", caches.c_str(), 1);
        UserDefault::destroyInstance();
        ud = UserDefault::getInstance();
        ASSERT_NE(ud, nullptr);
        storePath = host::Preferences::standardPath();
        legacyPath = caches + "UserDefault.xml";
        ASSERT_EQ(UserDefault::getLegacyFilePath(), legacyPath);
    }

    void TearDown() override
    {
        UserDefault::destroyInstance();
        ::unsetenv("GX_PREFERENCES_PATH");
        ::unsetenv("GX_CACHE_PATH");
    }

    // The store as another process would find it on disk.
    PlistNode onDisk(const std::string& key)
    {
        host::Preferences fresh(storePath);
        PlistNode node;
        fresh.get(key, &node);
        return node;
    }

    void writeLegacy(const std::string& body)
    {
        std::ofstream out(legacyPath, std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << body << "</userDefaultRoot>\n";
    }

    std::string legacyText()
    {
        std::ifstream in(legacyPath);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Temporary files of the store's writers beside it.
    int temporaries()
    {
        int n = 0;
        const std::string prefix = "UserDefaults.plist.tmp-";
        if (DIR* dir = ::opendir(preferences.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) ++n;
            ::closedir(dir);
        }
        return n;
    }

    static bool exists(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    // Runs `work` in a child process and answers whether it returned true
    // within `seconds`; what the child logged goes to *output. With
    // `fullDisk` not one byte can be written to any file, as on a full disk
    // (root too is held to it); a test may lift it with fileSpace(true).
    bool inChild(const std::function<bool()>& work, std::string* output, bool fullDisk = false, unsigned seconds = 10)
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        std::fflush(stdout);
        pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            ::close(out[0]);
            ::dup2(out[1], STDOUT_FILENO);
            ::alarm(seconds);  // a child that hangs is ended
            ::signal(SIGXFSZ, SIG_IGN);
            if (fullDisk)
                fileSpace(false);
            const bool ok = work();
            std::fflush(stdout);
            ::_exit(ok ? 0 : 1);
        }
        ::close(out[1]);
        output->clear();
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            output->append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static void fileSpace(bool available)
    {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = available ? limit.rlim_max : 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    // Holds this process to the modes of files and folders as any user is:
    // root gives up reading and writing past them (CAP_DAC_OVERRIDE and
    // CAP_DAC_READ_SEARCH) and stays the owner of what the test made. For a
    // child only; false when it cannot be done.
    static bool heldToFileModes()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, caps) != 0)
            return false;
        const __u32 pastModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        caps[0].effective &= ~pastModes;
        caps[0].permitted &= ~pastModes;
        caps[0].inheritable &= ~pastModes;
        return ::syscall(SYS_capset, &header, caps) == 0;
    }

    static int linesStartingWith(const std::string& log, const std::string& start)
    {
        std::istringstream lines(log);
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0)
                ++n;
        return n;
    }

    std::string root, preferences, caches, storePath, legacyPath;
    UserDefault* ud = nullptr;
};

TEST_F(UserDefaultTest, MissingKeysGiveTheDefaults)
{
    EXPECT_EQ(ud->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(ud->getIntegerForKey("missing"), 0);
    EXPECT_FALSE(ud->getBoolForKey("missing"));
    EXPECT_TRUE(ud->getBoolForKey("missing", true));
    EXPECT_EQ(ud->getStringForKey("missing"), "");
    EXPECT_EQ(ud->getStringForKey("missing", "d"), "d");
    EXPECT_EQ(ud->getFloatForKey("missing", 1.5f), 1.5f);
    EXPECT_EQ(ud->getDoubleForKey("missing", 2.5), 2.5);
    gx::Data fallback;
    fallback.copy(reinterpret_cast<const unsigned char*>("fb"), 2);
    EXPECT_EQ(ud->getDataForKey("missing", fallback).getSize(), 2);
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 3), 3);
    ud->setIntegerForKey(nullptr, 3);  // ignored
}

TEST_F(UserDefaultTest, ValuesPersistAcrossRuns)
{
    gx::Data bytes;
    bytes.copy(reinterpret_cast<const unsigned char*>("a\0b"), 3);
    ud->setBoolForKey("bool", true);
    ud->setIntegerForKey("int", -123456);
    ud->setFloatForKey("float", 0.1f);
    ud->setDoubleForKey("double", 1.0 / 3.0);
    ud->setStringForKey("string", "caf\xC3\xA9 <&>");
    ud->setDataForKey("data", bytes);
    ud->flush();

    struct stat st {};
    ASSERT_EQ(::stat(storePath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings file is the user's alone";

    // A new process reads the file.
    EXPECT_TRUE(onDisk("bool").boolean);
    EXPECT_EQ(onDisk("int").integer, -123456);
    EXPECT_EQ(static_cast<float>(onDisk("float").real), 0.1f);
    EXPECT_EQ(onDisk("double").real, 1.0 / 3.0);
    EXPECT_EQ(onDisk("string").text, "caf\xC3\xA9 <&>");
    EXPECT_EQ(onDisk("data").data, (std::vector<unsigned char>{'a', 0, 'b'}));

    UserDefault::destroyInstance();
    ud = UserDefault::getInstance();
    EXPECT_TRUE(ud->getBoolForKey("bool"));
    EXPECT_EQ(ud->getIntegerForKey("int"), -123456);
    EXPECT_EQ(ud->getFloatForKey("float", 0), 0.1f);
    EXPECT_EQ(ud->getDoubleForKey("double", 0), 1.0 / 3.0);
    EXPECT_EQ(ud->getStringForKey("string"), "caf\xC3\xA9 <&>");
    gx::Data back = ud->getDataForKey("data", gx::Data());
    ASSERT_EQ(back.getSize(), 3);
    EXPECT_EQ(std::memcmp(back.getBytes(), "a\0b", 3), 0);
}

TEST_F(UserDefaultTest, SettersWaitForFlushAndDeleteFlushes)
{
    ud->setIntegerForKey("n", 1);
    EXPECT_FALSE(exists(storePath)) << "setters do not write";
    EXPECT_EQ(ud->getIntegerForKey("n"), 1);
    ud->flush();
    EXPECT_EQ(onDisk("n").integer, 1);

    ud->deleteValueForKey("n");
    EXPECT_EQ(ud->getIntegerForKey("n", 9), 9);
    EXPECT_EQ(onDisk("n").kind, PlistNode::Kind::Null) << "deleting writes at once";
}

TEST_F(UserDefaultTest, StoredValuesConvertLikeNumbersAndStrings)
{
    ud->setStringForKey("s-12abc", "12abc");
    ud->setStringForKey("s-yes", "YES");
    ud->setStringForKey("s-no", "no");
    ud->setStringForKey("s-zero-one", "  001");
    ud->setStringForKey("s-huge", "99999999999");
    ud->setStringForKey("s-real", "2.5");
    ud->setDoubleForKey("d-3.7", 3.7);
    ud->setDoubleForKey("d-huge", 1e20);
    ud->setIntegerForKey("i-42", 42);
    ud->setBoolForKey("b-true", true);
    gx::Data bytes;
    bytes.copy(reinterpret_cast<const unsigned char*>("x"), 1);
    ud->setDataForKey("data", bytes);

    EXPECT_EQ(ud->getIntegerForKey("s-12abc"), 12);
    EXPECT_TRUE(ud->getBoolForKey("s-yes"));
    EXPECT_FALSE(ud->getBoolForKey("s-no", true));
    EXPECT_TRUE(ud->getBoolForKey("s-zero-one"));
    EXPECT_EQ(ud->getIntegerForKey("s-huge"), INT_MAX);
    EXPECT_EQ(ud->getDoubleForKey("s-real", 0), 2.5);
    EXPECT_EQ(ud->getIntegerForKey("d-3.7"), 3);
    EXPECT_EQ(ud->getIntegerForKey("d-huge"), INT_MAX);
    EXPECT_EQ(ud->getStringForKey("d-3.7"), "3.7");
    EXPECT_EQ(ud->getStringForKey("i-42"), "42");
    EXPECT_EQ(ud->getStringForKey("b-true"), "1");
    EXPECT_EQ(ud->getFloatForKey("i-42", 0), 42.0f);
    EXPECT_TRUE(ud->getDataForKey("i-42", gx::Data()).isNull()) << "a number is not data";
    EXPECT_EQ(ud->getIntegerForKey("data", -1), -1) << "data is not a number";
    EXPECT_EQ(ud->getStringForKey("data", "d"), "d");
}

// The changes of a batch reach the file together as the outermost batch
// ends, in one write; a batch nested inside writes nothing as it ends, and
// neither does a key's migration, whose element stays in the legacy file
// until the store holds it on disk.
TEST_F(UserDefaultTest, ABatchWritesItsChangesTogetherAsItEnds)
{
    writeLegacy("<level>4</level>");
    ud->setIntegerForKey("before", 1);
    ud->flush();
    ASSERT_EQ(onDisk("before").integer, 1);
    ud->beginBatch();
    ud->setIntegerForKey("a", 1);
    ud->flush();
    ud->beginBatch();
    ud->setIntegerForKey("b", 2);
    ud->flush();
    ud->endBatch();
    EXPECT_EQ(ud->getIntegerForKey("level"), 4);
    ud->setIntegerForKey("before", 2);
    ud->flush();
    EXPECT_EQ(onDisk("a").kind, PlistNode::Kind::Null);
    EXPECT_EQ(onDisk("b").kind, PlistNode::Kind::Null);
    EXPECT_EQ(onDisk("level").kind, PlistNode::Kind::Null);
    EXPECT_EQ(onDisk("before").integer, 1);
    EXPECT_NE(legacyText().find("<level>4</level>"), std::string::npos) << "kept until the store has it on disk";
    EXPECT_EQ(ud->getIntegerForKey("a"), 1) << "read back before the batch ends";
    ud->endBatch();
    EXPECT_EQ(onDisk("a").integer, 1);
    EXPECT_EQ(onDisk("b").integer, 2);
    EXPECT_EQ(onDisk("level").integer, 4);
    EXPECT_EQ(onDisk("before").integer, 2);

    // After it, every flush writes at once again, and the migration ends.
    ud->setIntegerForKey("c", 3);
    ud->flush();
    EXPECT_EQ(onDisk("c").integer, 3);
    EXPECT_EQ(ud->getIntegerForKey("level"), 4);
    EXPECT_EQ(legacyText().find("level"), std::string::npos);
}

// ---- the legacy settings file ---------------------------------------------------------

TEST_F(UserDefaultTest, LegacyValueMigratesOnFirstRead)
{
    writeLegacy("<sound>true</sound><level>4</level>");
    EXPECT_TRUE(ud->getBoolForKey("sound"));
    EXPECT_TRUE(onDisk("sound").boolean) << "stored and flushed";
    EXPECT_EQ(legacyText().find("sound"), std::string::npos) << "removed from the legacy file";
    EXPECT_NE(legacyText().find("<level>4</level>"), std::string::npos) << "other keys stay";

    // The second read comes from the store.
    ud->setBoolForKey("sound", false);
    EXPECT_FALSE(ud->getBoolForKey("sound", true));

    EXPECT_EQ(ud->getIntegerForKey("level"), 4);
    EXPECT_EQ(onDisk("level").integer, 4);
    // The root is empty now: the next look deletes the file.
    EXPECT_EQ(ud->getIntegerForKey("other", 5), 5);
    EXPECT_FALSE(exists(legacyPath));
}

TEST_F(UserDefaultTest, LegacyTextsConvertByKind)
{
    writeLegacy(
        "<b1>TRUE</b1><b2>1</b2><b3>true</b3>"
        "<i1>abc</i1><i2>-17</i2><i3>99999999999</i3>"
        "<f>2.5</f><d>0.125</d><s> spaced &amp; kept </s><data>aGVsbG8=</data>");
    EXPECT_FALSE(ud->getBoolForKey("b1", true));
    EXPECT_FALSE(ud->getBoolForKey("b2", true));
    EXPECT_TRUE(ud->getBoolForKey("b3", false));
    EXPECT_EQ(ud->getIntegerForKey("i1", 7), 0);
    EXPECT_EQ(ud->getIntegerForKey("i2"), -17);
    EXPECT_EQ(ud->getIntegerForKey("i3"), INT_MAX);
    EXPECT_EQ(ud->getFloatForKey("f", 0), 2.5f);
    EXPECT_EQ(ud->getDoubleForKey("d", 0), 0.125);
    EXPECT_EQ(ud->getStringForKey("s"), " spaced & kept ");
    gx::Data data = ud->getDataForKey("data", gx::Data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())),
              "hello");
    EXPECT_EQ(onDisk("data").data.size(), 5u);
    EXPECT_EQ(onDisk("i1").integer, 0) << "migrated as 0";
}

// A new value wins over the legacy one at once, but the legacy element goes
// only once the store holds the new value on disk.
TEST_F(UserDefaultTest, SettingALegacyKeyDropsTheOldValueOnceTheNewOneIsOnDisk)
{
    writeLegacy("<score>10</score><name>ann</name><stars>2</stars><level>4</level><coins>9</coins>");
    ud->setIntegerForKey("score", 3);
    EXPECT_EQ(ud->getIntegerForKey("score"), 3);
    EXPECT_NE(legacyText().find("<score>10</score>"), std::string::npos) << "the only copy on disk";
    ud->flush();
    EXPECT_EQ(onDisk("score").integer, 3);
    EXPECT_EQ(legacyText().find("score"), std::string::npos);
    EXPECT_NE(legacyText().find("<name>ann</name>"), std::string::npos);

    // Set, or migrated by a read, and then deleted, its old value does not
    // come back, also while the batch keeps its element in the file; deleted
    // alone, the key keeps its legacy value.
    ud->beginBatch();
    ud->setStringForKey("name", "bob");
    ud->deleteValueForKey("name");
    EXPECT_EQ(ud->getIntegerForKey("stars"), 2);
    ud->deleteValueForKey("stars");
    ud->deleteValueForKey("level");
    EXPECT_EQ(ud->getStringForKey("name", "none"), "none");
    EXPECT_NE(legacyText().find("<stars>2</stars>"), std::string::npos);
    EXPECT_EQ(ud->getIntegerForKey("stars", -1), -1);
    ud->endBatch();
    EXPECT_EQ(legacyText().find("name"), std::string::npos);
    EXPECT_EQ(legacyText().find("stars"), std::string::npos);
    EXPECT_EQ(ud->getStringForKey("name", "none"), "none");
    EXPECT_EQ(ud->getIntegerForKey("stars", -1), -1);
    EXPECT_EQ(ud->getIntegerForKey("level"), 4);

    // The last element gone, the file goes.
    ud->setIntegerForKey("coins", 1);
    ud->flush();
    EXPECT_FALSE(exists(legacyPath));
}

TEST_F(UserDefaultTest, LegacyElementsWithoutUsableTextLeaveTheStoreToAnswer)
{
    writeLegacy("<empty></empty><blob>Q</blob><keep>1</keep>");
    ud->setStringForKey("empty", "stored");
    writeLegacy("<empty></empty><blob>Q</blob><keep>1</keep>");
    EXPECT_EQ(ud->getStringForKey("empty"), "stored");
    EXPECT_EQ(legacyText().find("empty"), std::string::npos) << "an element without text is removed";

    // Base64 that decodes to nothing: the element stays for a later version.
    EXPECT_TRUE(ud->getDataForKey("blob", gx::Data()).isNull());
    EXPECT_NE(legacyText().find("<blob>Q</blob>"), std::string::npos);
}

// A legacy file that holds no value, an empty root or no byte at all, goes
// at the first look, silently.
TEST_F(UserDefaultTest, EmptyLegacyRootDeletesTheFile)
{
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a root without elements", [this] { writeLegacy(""); }},
        {"an empty file", [this] { std::ofstream(legacyPath, std::ios::trunc); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        const bool ran = inChild(
            [this, &c] {
                c.make();
                ud->setIntegerForKey("k", 2);
                if (exists(legacyPath))
                    return false;
                c.make();
                return ud->getIntegerForKey("k") == 2 && !exists(legacyPath);
            },
            &log);
        EXPECT_TRUE(ran) << "the file stayed, or the store lost its value";
        EXPECT_EQ(log, "") << "nothing to say of a file without values";
    }
}

// A legacy file that cannot be read is said once in the run, naming it and
// why, however often the store is used and reset; it is left as it is, and
// the store answers without its values.
TEST_F(UserDefaultTest, UnreadableLegacyFileLeavesTheStoreToAnswer)
{
    ud->setIntegerForKey("k", 8);
    ud->flush();
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto text = [this](const std::string& bytes) {
        return [this, bytes] {
            std::ofstream(legacyPath, std::ios::trunc) << bytes;
            return 0;
        };
    };
    const struct {
        const char* what;
        std::function<int()> make;
        std::string reason;
        bool closed;  // mode 000: the values come back once it can be read
    } cases[] = {
        {"a file closed to its reader",
         [this, text, header] {
             text(header + "<userDefaultRoot><points>5</points></userDefaultRoot>\n")();
             return ::chmod(legacyPath.c_str(), 0);
         },
         std::strerror(EACCES), true},
        {"a folder in its place", [this] { return ::mkdir(legacyPath.c_str(), 0700); }, "not a regular file", false},
        // A pipe without a writer would hold a blocking open for ever.
        {"a pipe in its place", [this] { return ::mkfifo(legacyPath.c_str(), 0600); }, "not a regular file", false},
        {"not XML", text("not xml at all <"), "not a settings file", false},
        {"cut short", text(header + "<userDefaultRoot><points>5</points><lev"), "not a settings file", false},
        {"no root element", text(header), "not a settings file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(legacyPath.c_str());
        ::rmdir(legacyPath.c_str());
        ASSERT_EQ(c.make(), 0) << std::strerror(errno);
        struct stat before {};
        ASSERT_EQ(::lstat(legacyPath.c_str(), &before), 0);
        const std::string bytes = S_ISREG(before.st_mode) ? gxtest::fileText(legacyPath) : "";

        std::string log;
        const bool ran = inChild(
            [this, &c] {
                if (!heldToFileModes())
                    return false;
                if (c.closed && ::open(legacyPath.c_str(), O_RDONLY) >= 0) {
                    std::fprintf(stderr, "the closed file can still be read\n");
                    return false;
                }
                // Used, written and reset (as a director's reset does) twice.
                bool answered = true;
                for (int lesson = 1; lesson <= 2; ++lesson) {
                    answered = answered && ud->getIntegerForKey("k") == 8 && ud->getIntegerForKey("points", -1) == -1;
                    ud->setIntegerForKey("lesson", lesson);
                    ud->flush();
                    UserDefault::destroyInstance();
                    ud = UserDefault::getInstance();
                }
                return answered;
            },
            &log);
        ASSERT_TRUE(ran) << "the store did not answer\n" << log;
        EXPECT_EQ(log, "UserDefault: cannot read the old settings file " + legacyPath + ": " + c.reason +
                           "; its values are not carried over\n");
        EXPECT_EQ(onDisk("k").integer, 8);
        EXPECT_EQ(onDisk("lesson").integer, 2);
        EXPECT_EQ(onDisk("points").kind, PlistNode::Kind::Null);

        struct stat after {};
        ASSERT_EQ(::lstat(legacyPath.c_str(), &after), 0) << "left where it was";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(S_ISREG(after.st_mode) ? gxtest::fileText(legacyPath) : "", bytes);
        if (c.closed) {
            ASSERT_EQ(::chmod(legacyPath.c_str(), 0600), 0);
            UserDefault::destroyInstance();
            ud = UserDefault::getInstance();
            EXPECT_EQ(ud->getIntegerForKey("points", -1), 5) << "kept for a run that can read it";
            ud->deleteValueForKey("points");
            UserDefault::destroyInstance();
            ud = UserDefault::getInstance();
        }
    }
}

// Where the legacy file cannot be rewritten, the keys already migrated keep
// their elements, which the store's values outrank: said once in the run,
// not at every write of the store.
TEST_F(UserDefaultTest, ALegacyFileThatCannotBeUpdatedIsSaidOnce)
{
    const std::string elements = "<a>1</a><b>2</b><c>3</c>";
    writeLegacy(elements);
    const std::string folder = caches.substr(0, caches.size() - 1);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    std::string log;
    const bool ran = inChild(
        [this] {
            if (!heldToFileModes())
                return false;
            bool answered = ud->getIntegerForKey("a") == 1;
            ud->setIntegerForKey("b", 5);
            ud->flush();
            UserDefault::destroyInstance();
            ud = UserDefault::getInstance();
            answered = answered && ud->getIntegerForKey("c") == 3 && ud->getIntegerForKey("b") == 5;
            ud->setIntegerForKey("d", 4);
            ud->flush();
            return answered;
        },
        &log);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(ran) << log;
    EXPECT_EQ(log, "UserDefault: cannot update the old settings file: cannot write " + legacyPath + ": " +
                       std::strerror(EACCES) + "\n");
    EXPECT_NE(legacyText().find(elements), std::string::npos);
    EXPECT_EQ(onDisk("a").integer, 1);
    EXPECT_EQ(onDisk("b").integer, 5);
    EXPECT_EQ(onDisk("c").integer, 3);
}

TEST_F(UserDefaultTest, LegacyFileIsParsedOnceWhileItStaysTheSame)
{
    writeLegacy("<a>1</a><b>2</b>");
    EXPECT_EQ(ud->getIntegerForKey("c", 5), 5);
    ud->setIntegerForKey("c", 6);

    // Other bytes in the same file, with its size and time kept: a store
    // that read the file again would find them.
    struct stat before {};
    ASSERT_EQ(::stat(legacyPath.c_str(), &before), 0);
    std::string text = legacyText();
    size_t at = text.find("<b>2</b>");
    ASSERT_NE(at, std::string::npos);
    {
        std::fstream file(legacyPath, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at + 3));
        file.put('3');
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, legacyPath.c_str(), times, 0), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ud->getIntegerForKey("c"), 6);
        ud->setIntegerForKey("c", 6);
    }
    EXPECT_EQ(ud->getIntegerForKey("b"), 2) << "answered from the document parsed first";
    EXPECT_EQ(ud->getIntegerForKey("a"), 1);

    // A file replaced on disk is read again.
    writeLegacy("<d>8</d>");
    EXPECT_EQ(ud->getIntegerForKey("d"), 8);
}

TEST_F(UserDefaultTest, MigrationThatCannotBeSavedKeepsTheLegacyValue)
{
    writeLegacy("<coins>250</coins>");
    std::string log;
    EXPECT_TRUE(inChild([this] { return ud->getIntegerForKey("coins") == 250; }, &log, true)) << log;
    EXPECT_NE(legacyText().find("<coins>250</coins>"), std::string::npos)
        << "the only copy on disk must survive a failed save";
}

// ---- a store file that cannot be read ---------------------------------------------------

TEST_F(UserDefaultTest, StoreThatCannotBeReadForAMomentIsNeverOverwritten)
{
    {
        host::Preferences earlier(storePath);
        earlier.set("chapter", PlistNode::makeInteger(3));
        earlier.set("points", PlistNode::makeInteger(120));
        earlier.set("old", PlistNode::makeInteger(1));
        ASSERT_TRUE(earlier.synchronize());
    }
    const std::string childLog = root + "/child.log";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (std::freopen(childLog.c_str(), "w", stdout) == nullptr) ::_exit(2);
        // No file descriptor left when the store is first used.
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> held;
        for (int fd; (fd = ::dup(0)) >= 0;) held.push_back(fd);
        int answer = ud->getIntegerForKey("points", -1);
        ud->setIntegerForKey("lesson", 7);
        ud->deleteValueForKey("old");
        bool blind = ud->getIntegerForKey("chapter", -1) == -1;
        for (int fd : held) ::close(fd);
        ud->flush();
        std::fflush(stdout);
        ::_exit(answer == -1 && blind ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the store was read while it could not be";

    EXPECT_EQ(onDisk("chapter").integer, 3) << "the earlier progress survives";
    EXPECT_EQ(onDisk("points").integer, 120);
    EXPECT_EQ(onDisk("lesson").integer, 7) << "and the new value joins it";
    EXPECT_EQ(onDisk("old").kind, PlistNode::Kind::Null) << "a removal made meanwhile holds";

    std::ifstream in(childLog);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        if (line.find("Preferences: cannot read " + storePath) == 0) ++lines;
    EXPECT_EQ(lines, 1) << "one line says so";
}

TEST_F(UserDefaultTest, DamagedStoreIsKeptAsideBeforeANewOneIsWritten)
{
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>points</key><integer>12";
    std::ofstream(storePath, std::ios::binary) << damaged;
    ::testing::internal::CaptureStdout();
    ud->setIntegerForKey("lesson", 2);
    ud->flush();
    std::string log = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(onDisk("lesson").integer, 2);
    std::ifstream aside(storePath + ".damaged-1", std::ios::binary);
    ASSERT_TRUE(aside.good()) << "the old bytes are kept beside the new store";
    std::ostringstream bytes;
    bytes << aside.rdbuf();
    EXPECT_EQ(bytes.str(), damaged);
    EXPECT_EQ(log.find("Preferences: cannot read " + storePath), 0u) << log;
    EXPECT_NE(log.find(storePath + ".damaged-1"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // A second damaged file does not replace the first one kept.
    UserDefault::destroyInstance();
    std::ofstream(storePath, std::ios::binary) << "bplist00";
    ::testing::internal::CaptureStdout();
    host::Preferences again(storePath);
    again.set("x", PlistNode::makeInteger(1));
    EXPECT_TRUE(again.synchronize());
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(exists(storePath + ".damaged-2"));
    EXPECT_EQ(onDisk("x").integer, 1);
}

TEST_F(UserDefaultTest, AnythingButARegularFileIsSetAsideWithoutWaiting)
{
    // A pipe with no writer would hold a blocking open for ever.
    struct Case {
        const char* what;
        std::function<int(const std::string&)> make;
        mode_t type;
    } cases[] = {
        {"pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600); }, S_IFIFO},
        {"folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700); }, S_IFDIR},
        {"link to a device", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()); }, S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink((storePath + ".damaged-1").c_str());
        ::rmdir((storePath + ".damaged-1").c_str());
        ::unlink(storePath.c_str());
        ASSERT_EQ(c.make(storePath), 0) << std::strerror(errno);

        std::string log;
        const bool ran = inChild(
            [this] {
                const bool fresh = ud->getIntegerForKey("points", -1) == -1;
                ud->setIntegerForKey("points", 40);
                ud->flush();
                return fresh;
            },
            &log, false, 5);
        ASSERT_TRUE(ran) << "the store hung or answered from the " << c.what << "\n" << log;
        EXPECT_EQ(linesStartingWith(log, "Preferences: cannot read " + storePath + ": not a regular file"), 1) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        struct stat st {};
        ASSERT_EQ(::lstat((storePath + ".damaged-1").c_str(), &st), 0) << "kept aside";
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(onDisk("points").integer, 40) << "a new store took its place";
    }
}

TEST_F(UserDefaultTest, AStoreThatCannotBeWrittenIsSaidOnceNotAtEveryWrite)
{
    ud->setIntegerForKey("points", 10);
    ud->flush();
    std::string log;
    const bool ran = inChild(
        [this] {
            // Every write fails; the values stay answered from memory.
            for (int points = 11; points <= 15; ++points) {
                ud->setIntegerForKey("points", points);
                ud->flush();
            }
            if (ud->getIntegerForKey("points") != 15)
                return false;
            // Room again: the pending changes go through, silently.
            fileSpace(true);
            ud->setIntegerForKey("lesson", 3);
            ud->flush();
            // Full again: a new failure after a success is said again.
            fileSpace(false);
            for (int points = 16; points <= 18; ++points) {
                ud->setIntegerForKey("points", points);
                ud->flush();
            }
            return true;
        },
        &log, true);
    ASSERT_TRUE(ran) << log;
    EXPECT_EQ(linesStartingWith(log, "Preferences: cannot write " + storePath), 2) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(onDisk("points").integer, 15);
    EXPECT_EQ(onDisk("lesson").integer, 3);
}

TEST_F(UserDefaultTest, AFailedWriteNamesTheStoreOnceWithItsReason)
{
    const std::string folder = preferences.substr(0, preferences.size() - 1);
    const struct Case {
        const char* what;
        bool fullDisk;
        std::function<void()> spoil;  // run in the child once the store is read
        int reason;
    } cases[] = {
        {"a full disk", true, [] {}, EFBIG},
        {"a folder with a file in its place", false,
         [folder] {
             ::unlink((folder + "/UserDefaults.plist").c_str());
             ::rmdir(folder.c_str());
             std::ofstream(folder) << "not a folder";
         },
         ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        const bool ran = inChild(
            [this, &c] {
                ud->getIntegerForKey("points", 0);
                c.spoil();
                ud->setIntegerForKey("points", 20);
                ud->flush();
                return true;
            },
            &log, c.fullDisk);
        ASSERT_TRUE(ran) << log;
        EXPECT_EQ(log.substr(0, log.find('\n')), "Preferences: cannot write " + storePath + ": " +
                                                     std::strerror(c.reason) +
                                                     "; the changes are kept until it can be");
    }
}

TEST_F(UserDefaultTest, OpeningTheStoreRemovesTemporariesOfKilledWriters)
{
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = storePath + ".tmp-" + std::to_string(gone) + "-0";
    const std::string running = storePath + ".tmp-" + std::to_string(::getpid()) + "-999";
    const std::string otherFile = preferences + "Other.plist.tmp-" + std::to_string(gone) + "-0";
    const std::string notATemporary = storePath + ".tmp-notes";
    for (const std::string& path : {dead, running, otherFile, notATemporary}) std::ofstream(path) << "x";

    EXPECT_EQ(ud->getIntegerForKey("k", 4), 4);
    EXPECT_FALSE(exists(dead)) << "its writer is gone";
    EXPECT_TRUE(exists(running)) << "its writer may still rename it";
    EXPECT_TRUE(exists(otherFile));
    EXPECT_TRUE(exists(notATemporary));
}

// ---- a process killed while writing -------------------------------------------------------

// A learner of an older version has values in the legacy file. An action
// that changes some of them is killed at each moment a file is written: as
// the store's new file is begun, as it is put in place, and as the legacy
// file is rewritten after it. The next run finds every value the action did not
// change, and the action's changes all or none: never a value gone from both
// files, never the legacy file's old value where the store already holds the
// new one.
TEST_F(UserDefaultTest, AKillAtAnyWriteLosesNoLegacyValueAndLeavesAnActionWholeOrUndone)
{
    struct Values {
        int score;
        bool inBook;
        int credits;
        int position;
        bool operator==(const Values& o) const
        {
            return score == o.score && inBook == o.inBook && credits == o.credits && position == o.position;
        }
    };
    const auto show = [](const Values& v) {
        return "score " + std::to_string(v.score) + ", in book " + std::to_string(v.inBook) + ", credits " +
               std::to_string(v.credits) + ", position " + std::to_string(v.position);
    };
    const Values before{100, true, 7, 3};
    const struct {
        const char* what;
        std::function<void(UserDefault*)> act;
        Values after;
    } actions[] = {
        // As a quiz answer saves: read and written in one batch.
        {"an answer saved in a batch",
         [](UserDefault* d) {
             d->beginBatch();
             d->setBoolForKey("CuotTi_1", false);
             d->setIntegerForKey("TotalScore", d->getIntegerForKey("TotalScore") + 5);
             d->setIntegerForKey("ShuaTi_5_current", d->getIntegerForKey("ShuaTi_5_current") + 1);
             d->flush();
             d->endBatch();
         },
         {105, false, 7, 4}},
        {"a value set and flushed",
         [](UserDefault* d) {
             d->setIntegerForKey("ViewAnswerCount", 8);
             d->flush();
         },
         {100, true, 8, 3}},
        // Written by the store as the process ends.
        {"a value set and left to the process's end",
         [](UserDefault* d) {
             d->setIntegerForKey("ViewAnswerCount", 8);
             std::exit(0);
         },
         {100, true, 8, 3}},
    };
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    int n = 0;
    for (const auto& action : actions) {
        for (const gxtest::SaveMoment& moment : gxtest::kSaveMoments) {
            SCOPED_TRACE(std::string(action.what) + ", killed " + moment.what);
            const gxtest::OldSettingsFolders folders = gxtest::useOldSettings(
                std::string("userdefault/") + info->name() + "/kill-" + std::to_string(++n),
                "<TotalScore>100</TotalScore><CuotTi_1>true</CuotTi_1><ViewAnswerCount>7</ViewAnswerCount>");
            UserDefault::destroyInstance();
            ud = UserDefault::getInstance();
            {
                host::Preferences earlier(host::Preferences::standardPath());
                earlier.set("ShuaTi_5_current", PlistNode::makeInteger(3));
                ASSERT_TRUE(earlier.synchronize());
            }
            UserDefault* run = ud;
            EXPECT_TRUE(gxtest::killedAt(folders.of(moment), moment.events, [&action, run] { action.act(run); }))
                << "the moment never came";

            // The next run reads every value before its first write, then
            // again after it.
            UserDefault::destroyInstance();
            ud = UserDefault::getInstance();
            const auto read = [this] {
                return Values{ud->getIntegerForKey("TotalScore"), ud->getBoolForKey("CuotTi_1"),
                              ud->getIntegerForKey("ViewAnswerCount"), ud->getIntegerForKey("ShuaTi_5_current")};
            };
            ud->beginBatch();
            const Values found = read();
            ud->endBatch();
            const Values& expected = moment.saved ? action.after : before;
            EXPECT_TRUE(found == expected) << "found " << show(found) << "; expected " << show(expected);
            const Values later = read();
            EXPECT_TRUE(later == expected) << "then " << show(later);
        }
    }
}

TEST_F(UserDefaultTest, KilledWriterLeavesTheOldOrTheNewStore)
{
    // A child rewrites a large store as fast as it can: a counter and a
    // block whose every byte equals the counter's low byte. Killed at any
    // moment, the file must parse and hold one consistent state, never older
    // than what was already seen.
    constexpr size_t kBlock = 256 * 1024;
    std::int64_t seen = -1;
    for (int round = 0; round < 6; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            host::Preferences store(storePath);
            PlistNode counter;
            std::int64_t n = store.get("counter", &counter) ? counter.integer + 1 : 0;
            std::vector<unsigned char> block(kBlock);
            for (;; ++n) {
                std::fill(block.begin(), block.end(), static_cast<unsigned char>(n));
                store.set("counter", PlistNode::makeInteger(n));
                store.set("block", PlistNode::makeData(block.data(), block.size()));
                if (!store.synchronize()) ::_exit(3);
            }
        }

        // Let it write a few times, then kill it at an arbitrary point.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::int64_t now = seen;
        while (now < seen + 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            host::Preferences reader(storePath);
            PlistNode counter;
            if (reader.get("counter", &counter)) now = counter.integer;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (round + 1)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);

        host::Preferences after(storePath);
        PlistNode counter;
        PlistNode block;
        ASSERT_TRUE(after.get("counter", &counter)) << "round " << round;
        ASSERT_TRUE(after.get("block", &block)) << "round " << round;
        EXPECT_GE(counter.integer, now);
        ASSERT_EQ(block.data.size(), kBlock);
        EXPECT_EQ(block.data.front(), static_cast<unsigned char>(counter.integer));
        EXPECT_EQ(block.data.back(), static_cast<unsigned char>(counter.integer));
        EXPECT_EQ(temporaries(), 0) << "round " << round << ": the killed writer's temporary is gone";
        seen = counter.integer;
    }
}

}  // namespace user_default_test
