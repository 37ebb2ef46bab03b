// Reading, writing and the file operations, zip entries included.
#include "FileUtilsFixture.h"

#include "platform/FileUtilsApple.h"
#include "support/LogCapture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_utils_io_test {

using Status = gx::FileUtils::Status;
using Names = std::set<std::string>;

// Checks the blocking calls of the file utilities on real files: reading, writing, folder
// operations and, in a derived fixture, zip entries. Tests usually prepare the disk with put() or
// system calls, run one operation, then look at both its result and what is left on disk. Failure
// cases matter as much as successes here: a call that fails must report it, hand out no partial
// bytes and leave earlier files alone.
class FileUtilsIoTest : public gxtest::FileUtilsFixture {
protected:
    static gx::Data dataOf(const std::string& text)
    {
        gx::Data d;
        // Passes an explicit length, so NUL bytes inside the text are kept.
        d.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::int64_t>(text.size()));
        return d;
    }

    static std::string textOf(const gx::Data& d)
    {
        return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
    }

    // Names in a folder other than "." and "..".
    static Names folderEntries(const std::string& folder)
    {
        // A folder that cannot be opened gives the same empty set as an empty folder. Write tests
        // compare the whole set, so a forgotten temporary file would show.
        Names names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
            ::closedir(dir);
        }
        return names;
    }

    // Makes listings comparable whatever order the folder yields; duplicates collapse, so a name
    // listed twice would not be noticed.
    static Names asSet(const std::vector<std::string>& list) { return Names(list.begin(), list.end()); }
};

// ---- reading -----------------------------------------------------------------

// Each failed read logs one line naming the file and the reason; a read
// that works logs nothing.
TEST_F(FileUtilsIoTest, GetContentsStatuses)
{
    put(package + "here.txt", "abc");
    const std::string folder = writable + "folder";
    ::mkdir(folder.c_str(), 0755);
    struct Case {
        std::string name;
        Status status;
        // The start of the expected log line; an empty text means that nothing may be logged.
        std::string line;
    } cases[] = {
        {"", Status::NOT_FOUND, "FileUtils: cannot read a file without a name"},
        {"nowhere.txt", Status::NOT_FOUND, "FileUtils: cannot read nowhere.txt: not found"},
        {writable + "missing.txt", Status::OPEN_FAILED,
         "FileUtils: cannot open " + writable + "missing.txt: No such file or directory"},
        {folder, Status::READ_FAILED, "FileUtils: cannot read " + folder + ": Is a directory after 0 of "},
        {"here.txt", Status::OK, ""},
    };
    // A relative name that no search path holds ends as NOT_FOUND, while an absolute path gets as
    // far as the open and fails there. The folder opens but yields no bytes, so it fails one step
    // later still.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s;
        gx::ResizableBufferAdapter<std::string> adapter(&s);
        // A new capture for each case keeps the counts from adding up.
        gxtest::LogCapture log;
        EXPECT_EQ(fu->getContents(c.name, &adapter), c.status);
        if (c.line.empty()) {
            EXPECT_EQ(log.count(), 0u);
        } else {
            ASSERT_EQ(log.count(), 1u);
            // rfind with position 0 matches only at the start of the line. The folder's message
            // goes on with its claimed size, which depends on the file system, so the rest is not
            // compared.
            EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
        }
    }
}

TEST_F(FileUtilsIoTest, ProbingForFilesLogsNothing)
{
    put(package + "here.txt", "abc");
    // The package comes last, so even the successful lookup first misses in two folders that do
    // not exist.
    fu->setSearchPaths({writable + "a/", writable + "b/", package});
    gxtest::LogCapture log;
    EXPECT_EQ(fu->fullPathForFilename("here.txt"), package + "here.txt");
    EXPECT_TRUE(fu->fullPathForFilename("nowhere.txt").empty());
    EXPECT_FALSE(fu->isFileExist("nowhere.txt"));
    EXPECT_FALSE(fu->isDirectoryExist("nowhere"));
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(FileUtilsIoTest, EmptyFileReadsAsEmpty)
{
    put(package + "empty.txt", "");
    // Old content shows that the read really empties the buffer and does not just leave it alone.
    std::string s = "stale";
    gx::ResizableBufferAdapter<std::string> adapter(&s);
    EXPECT_EQ(fu->getContents("empty.txt", &adapter), Status::OK);
    EXPECT_TRUE(s.empty());
    // An empty file gives null data, the same as a failed read; the status from getContents is
    // what separates the two.
    EXPECT_TRUE(fu->getDataFromFile("empty.txt").isNull());
}

TEST_F(FileUtilsIoTest, BinaryContentsSurviveWhole)
{
    // The length 6 is needed because the text has a NUL as its second byte. The high byte and the
    // two line-end characters would show any text conversion.
    std::string bytes("a\0b\xff\n\r", 6);
    put(package + "bin.dat", bytes);
    EXPECT_EQ(fu->getStringFromFile("bin.dat"), bytes);
    EXPECT_EQ(textOf(fu->getDataFromFile("bin.dat")), bytes);
    std::int64_t size = -1;
    unsigned char* raw = fu->getFileData("bin.dat", "rb", &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(raw, bytes.data(), 6), 0);
    // The caller owns the returned buffer and releases it with free, not delete.
    std::free(raw);
}

TEST_F(FileUtilsIoTest, ShortReadReturnsOnlyTheBytesRead)
{
    // A folder opens for reading and claims a size, but no byte can be read
    // from it: nothing of the claimed size may come back.
    std::string folder = writable + "folder";
    ::mkdir(folder.c_str(), 0755);

    gx::Data d;
    gx::ResizableBufferAdapter<gx::Data> adapter(&d);
    EXPECT_EQ(fu->getContents(folder, &adapter), Status::READ_FAILED);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(fu->getDataFromFile(folder).isNull());
    EXPECT_TRUE(fu->getStringFromFile(folder).empty());

    // Starts at a value that is neither 0 nor a real size, so the check below proves that the
    // failed call wrote it.
    std::int64_t size = -1;
    EXPECT_EQ(fu->getFileData(folder, "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsIoTest, DataBufferTakesTheFileSizeExactly)
{
    put(package + "small.txt", "12345");
    // The buffer begins with 100 bytes and must end with 5; if it only grew, 95 old bytes would
    // trail the file's content.
    gx::Data d = dataOf(std::string(100, 'x'));
    gx::ResizableBufferAdapter<gx::Data> adapter(&d);
    EXPECT_EQ(fu->getContents("small.txt", &adapter), Status::OK);
    EXPECT_EQ(textOf(d), "12345");
}

TEST_F(FileUtilsIoTest, MissingFileDataIsNullWithSizeZero)
{
    std::int64_t size = 99;
    EXPECT_EQ(fu->getFileData("missing.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// ---- writing ------------------------------------------------------------------

TEST_F(FileUtilsIoTest, WritesReplaceTheWholeFile)
{
    const std::string path = writable + "notes.txt";
    // The longer text goes first, so a write that did not drop the old content would leave a
    // visible tail after "second".
    EXPECT_TRUE(fu->writeStringToFile(std::string("first, longer text"), path));
    EXPECT_TRUE(fu->writeStringToFile(std::string("second"), path));
    EXPECT_EQ(read(path), "second");

    std::string withNul("x\0y", 3);
    EXPECT_TRUE(fu->writeDataToFile(dataOf(withNul), path));
    EXPECT_EQ(read(path), withNul);

    // Null data is a valid thing to write: the file stays and becomes empty.
    EXPECT_TRUE(fu->writeDataToFile(gx::Data(), path));
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(folderEntries(writable), (Names{"notes.txt"})) << "no temporary file left";
}

TEST_F(FileUtilsIoTest, WriteIntoAMissingFolderFails)
{
    EXPECT_FALSE(fu->writeStringToFile(std::string("x"), writable + "no/such/file.txt"));
    // Writing does not create folders, so not even the first missing level may appear.
    EXPECT_FALSE(exists(writable + "no"));
}

// Lowers the process's file-size limit for the scope, the way a full disk
// refuses bytes; the signal that the limit raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_old);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error instead, so this has to come before the limit is lowered.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        // Only the soft limit changes; with the hard limit untouched, the destructor can raise it
        // again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so the signal is never live while the low limit still
    // holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = SIG_DFL;
};

TEST_F(FileUtilsIoTest, FailedWriteReportsFailureAndKeepsThePreviousFile)
{
    const std::string path = writable + "save.dat";
    ASSERT_TRUE(fu->writeStringToFile(std::string("previous"), path));
    {
        // Both writes, 65536 and 4096 bytes, exceed the 1024 allowed. The inner scope lifts the
        // limit before the checks that follow.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(fu->writeStringToFile(std::string(64 * 1024, 'n'), path));
        EXPECT_FALSE(fu->writeDataToFile(dataOf(std::string(4096, 'd')), path));
    }
    EXPECT_EQ(read(path), "previous");
    EXPECT_EQ(folderEntries(writable), (Names{"save.dat"})) << "no temporary file left";
}

TEST_F(FileUtilsIoTest, WriteToAFullDeviceFails)
{
    // On Linux this device opens normally and refuses each write as if the disk were full.
    EXPECT_FALSE(fu->writeStringToFile(std::string("bytes"), "/dev/full"));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    // A temporary file renamed over the path would have turned the device into a regular file.
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is written, never replaced";
}

// ---- questions and operations ---------------------------------------------------

TEST_F(FileUtilsIoTest, FileSizes)
{
    put(package + "five.txt", "12345");
    put(writable + "three.txt", "123");
    EXPECT_EQ(fu->getFileSize("five.txt"), 5);
    EXPECT_EQ(fu->getFileSize(writable + "three.txt"), 3);
    // A relative name that is not found has size 0, while a missing absolute path gives -1;
    // callers cannot rely on one value for both.
    EXPECT_EQ(fu->getFileSize("nowhere.txt"), 0);
    EXPECT_EQ(fu->getFileSize(writable + "nowhere.txt"), -1);
}

TEST_F(FileUtilsIoTest, RenameJoinsTheFolderAndNamesAsGiven)
{
    const std::string dir = writable + "a";
    put(dir + "/x", "inside");
    put(dir + "x", "beside");
    EXPECT_TRUE(fu->renameFile(dir + "/", "x", "y"));
    EXPECT_EQ(read(dir + "/y"), "inside");
    // Folder and name are joined without a separator: ".../a" and "x" give ".../ax", the file put
    // beside the folder. Callers must supply the trailing slash themselves.
    EXPECT_TRUE(fu->renameFile(dir, "x", "y"));
    EXPECT_EQ(read(dir + "y"), "beside");
    EXPECT_FALSE(fu->renameFile(dir + "/", "missing", "z"));
}

TEST_F(FileUtilsIoTest, RemoveFile)
{
    put(writable + "gone.txt", "x");
    EXPECT_TRUE(fu->removeFile(writable + "gone.txt"));
    EXPECT_FALSE(exists(writable + "gone.txt"));
    EXPECT_FALSE(fu->removeFile(writable + "gone.txt"));
}

TEST_F(FileUtilsIoTest, ListFiles)
{
    const std::string dir = writable + "list";
    put(dir + "/f", "x");
    put(dir + "/d/g", "y");
    // Entries come back as full paths, folders with a trailing slash, and "." and ".." are
    // included. A slash at the end of the argument must not be doubled, as the next check shows.
    EXPECT_EQ(asSet(fu->listFiles(dir)), (Names{dir + "/./", dir + "/../", dir + "/f", dir + "/d/"}));
    EXPECT_EQ(asSet(fu->listFiles(dir + "/")), (Names{dir + "/./", dir + "/../", dir + "/f", dir + "/d/"}));
    EXPECT_TRUE(fu->listFiles(dir + "/f").empty());
    EXPECT_TRUE(fu->listFiles(writable + "nothing").empty());
}

TEST_F(FileUtilsIoTest, ListFilesRecursivelyPutsContentsAfterTheirFolder)
{
    const std::string dir = writable + "tree";
    put(dir + "/f", "x");
    put(dir + "/d/g", "y");
    std::vector<std::string> files;
    fu->listFilesRecursively(dir, &files);
    // Unlike listFiles, the recursive form leaves out "." and "..".
    EXPECT_EQ(asSet(files), (Names{dir + "/f", dir + "/d/", dir + "/d/g"}));
    auto folder = std::find(files.begin(), files.end(), dir + "/d/");
    auto inside = std::find(files.begin(), files.end(), dir + "/d/g");
    // Exactly 1 means directly after its folder; "f" may come before or after the pair, as the
    // folder order decides.
    EXPECT_EQ(inside - folder, 1);
}

TEST_F(FileUtilsIoTest, ListingsSurviveBrokenAndLoopingLinks)
{
    const std::string dir = writable + "links";
    put(dir + "/f", "x");
    ::mkdir((dir + "/d").c_str(), 0755);
    // The target is resolved from inside "d", so "up" leads back to the listed folder and forms a
    // loop.
    ASSERT_EQ(::symlink("..", (dir + "/d/up").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir + "/broken").c_str()), 0);

    EXPECT_EQ(asSet(fu->listFiles(dir)), (Names{dir + "/./", dir + "/../", dir + "/f", dir + "/d/"}));
    std::vector<std::string> files;
    fu->listFilesRecursively(dir, &files);
    // The looping link is listed as a folder but not entered, which is what ends the recursion;
    // the broken link is left out altogether.
    EXPECT_EQ(asSet(files), (Names{dir + "/f", dir + "/d/", dir + "/d/up/"}));
}

TEST_F(FileUtilsIoTest, CreateDirectoryMakesEveryLevel)
{
    const std::string base = writable + "made";
    // The portable form and the platform form.
    EXPECT_TRUE(fu->FileUtils::createDirectory(base + "/a/b/c"));
    EXPECT_TRUE(fu->isDirectoryExist(base + "/a/b/c"));
    // The doubled slash makes an empty level, which must be skipped rather than fail the call.
    EXPECT_TRUE(fu->FileUtils::createDirectory(base + "/a//x"));
    EXPECT_TRUE(fu->isDirectoryExist(base + "/a/x"));
    EXPECT_TRUE(fu->createDirectory(base + "/p/q/r"));
    EXPECT_TRUE(fu->isDirectoryExist(base + "/p/q/r"));
    EXPECT_TRUE(fu->createDirectory(base + "/p/q/r")) << "an existing folder is fine";

    // A regular file stands where a folder is needed, so both forms must fail.
    put(base + "/file", "x");
    EXPECT_FALSE(fu->createDirectory(base + "/file/sub"));
    EXPECT_FALSE(fu->FileUtils::createDirectory(base + "/file/sub"));
}

TEST_F(FileUtilsIoTest, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointTo)
{
    const std::string keep = writable + "keep";
    put(keep + "/precious", "x");
    const std::string dir = writable + "doomed";
    put(dir + "/a/b/c.txt", "x");
    // The link inside the doomed tree points to a folder outside it. Removal has to delete the
    // link itself; following it would destroy "precious".
    ASSERT_EQ(::symlink(keep.c_str(), (dir + "/a/link").c_str()), 0);

    EXPECT_TRUE(fu->removeDirectory(dir));
    EXPECT_FALSE(exists(dir));
    EXPECT_EQ(read(keep + "/precious"), "x");

    EXPECT_FALSE(fu->removeDirectory(dir)) << "nothing to remove";
    EXPECT_FALSE(fu->removeDirectory(""));

    put(dir + "/again.txt", "x");
    // The qualified call bypasses virtual dispatch and runs the base class's own removal, even
    // where the platform class overrides it.
    EXPECT_TRUE(fu->FileUtils::removeDirectory(dir));
    EXPECT_FALSE(exists(dir));
}

// ---- zip entries --------------------------------------------------------------------

class FileUtilsZipTest : public FileUtilsIoTest {
protected:
    struct Entry {
        std::string name;
        std::string content;
        int method;  // 0 stored, Z_DEFLATED
    };

    // Writes the entries in the given order and returns the archive's path. It checks with EXPECT
    // because ASSERT works only in functions that return void.
    std::string makeZip(const std::string& name, const std::vector<Entry>& entries)
    {
        std::string path = writable + name;
        zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        EXPECT_NE(zf, nullptr);
        for (const Entry& e : entries) {
            zip_fileinfo info{};
            EXPECT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                          e.method == 0 ? 0 : Z_BEST_COMPRESSION),
                      ZIP_OK);
            EXPECT_EQ(zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size())), ZIP_OK);
            EXPECT_EQ(zipCloseFileInZip(zf), ZIP_OK);
        }
        EXPECT_EQ(zipClose(zf, nullptr), ZIP_OK);
        return path;
    }

    // Reads one entry through the file utilities as text. found is needed because an empty entry
    // and a missing one both give empty text; a missing one must also set the size to 0.
    std::string entry(const std::string& zip, const std::string& name, bool* found)
    {
        std::int64_t size = -1;
        unsigned char* bytes = fu->getFileDataFromZip(zip, name, &size);
        *found = bytes != nullptr;
        std::string text;
        if (bytes != nullptr) text.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        else EXPECT_EQ(size, 0);
        // The buffer belongs to the caller, and free accepts null, so both outcomes end here.
        std::free(bytes);
        return text;
    }

    // Overwrites a 32-bit little-endian field at `offset` of the record
    // whose signature is found `which`-th in the file.
    static void patch32(std::string& zip, const char* signature, size_t offset, std::uint32_t value)
    {
        // Takes the first match, which is enough for an archive with a single entry.
        size_t at = zip.find(signature);
        ASSERT_NE(at, std::string::npos);
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i) zip[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    // 3027 bytes, mostly one repeated letter, so the deflated form is far smaller than the size
    // recorded for it.
    const std::string text = std::string(3000, 'a') + "tail of a compressible text";
};

TEST_F(FileUtilsZipTest, ReadsStoredAndDeflatedEntriesByExactName)
{
    std::string zip = makeZip("pack.zip", {{"Stored.txt", "plain bytes", 0}, {"dir/deflated.txt", text, Z_DEFLATED},
                                          {"empty.txt", "", Z_DEFLATED}});
    bool found = false;
    EXPECT_EQ(entry(zip, "Stored.txt", &found), "plain bytes");
    EXPECT_TRUE(found);
    EXPECT_EQ(entry(zip, "dir/deflated.txt", &found), text);
    EXPECT_TRUE(found);
    // An entry without bytes still counts as found, so the reader must return a non-null buffer
    // for it.
    entry(zip, "empty.txt", &found);
    EXPECT_TRUE(found);

    // The first name differs from a stored entry only in case and must miss.
    for (const char* name : {"stored.txt", "missing.txt", ""}) {
        entry(zip, name, &found);
        EXPECT_FALSE(found) << name;
    }
    entry("", "Stored.txt", &found);
    EXPECT_FALSE(found);
    entry(writable + "no.zip", "Stored.txt", &found);
    EXPECT_FALSE(found);
}

TEST_F(FileUtilsZipTest, DamagedEntriesGiveNothing)
{
    const std::string good = read(makeZip("one.zip", {{"a.txt", text, Z_DEFLATED}}));
    const std::string path = writable + "bad.zip";
    bool found = false;

    // Each damage alone: the reader must refuse the entry, not hand out
    // bytes it did not read or could not check.
    struct Damage {
        const char* what;
        // Edits a copy of the archive in place. For the flipped byte, 30 bytes of local header and
        // 5 of name put the data at 35, so index 40 is the sixth compressed byte.
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"a flipped byte in the data", [](std::string& z) { z[40] = static_cast<char>(z[40] ^ 0x55); }},
        {"a wrong checksum",
         [](std::string& z) {
             // The checksum sits at 14 in the local header and at 16 in the central directory.
             // Both get the same wrong value, so the records agree and only checking the data can
             // reveal it.
             patch32(z, "PK\x03\x04", 14, 0x12345678);
             patch32(z, "PK\x01\x02", 16, 0x12345678);
         }},
        {"a size one short",
         [&](std::string& z) {
             // The uncompressed size sits at 22 and 24; both now say 3026 where the data unpacks
             // to 3027.
             patch32(z, "PK\x03\x04", 22, static_cast<std::uint32_t>(text.size() - 1));
             patch32(z, "PK\x01\x02", 24, static_cast<std::uint32_t>(text.size() - 1));
         }},
        {"a size one long",
         [&](std::string& z) {
             // The opposite case, 3028: the data ends one byte before the promised size, and the
             // last byte must not be handed out unread.
             patch32(z, "PK\x03\x04", 22, static_cast<std::uint32_t>(text.size() + 1));
             patch32(z, "PK\x01\x02", 24, static_cast<std::uint32_t>(text.size() + 1));
         }},
        {"a size of almost 4 GiB",
         [](std::string& z) {
             // Stays just below 0xFFFFFFFF, which marks a Zip64 size, so it is taken as a plain
             // size that the data cannot fill.
             patch32(z, "PK\x03\x04", 22, 0xFFFFFFF0u);
             patch32(z, "PK\x01\x02", 24, 0xFFFFFFF0u);
         }},
        {"the end cut off", [](std::string& z) { z.resize(z.size() - 30); }},
        {"only half the file", [](std::string& z) { z.resize(z.size() / 2); }},
    };
    // The two cuts damage the directory itself: 30 bytes take the 22-byte end record and the last
    // 8 bytes before it.
    for (const Damage& d : damages) {
        // Starts from the whole archive each time, so damages do not add up.
        std::string zip = good;
        d.apply(zip);
        put(path, zip);
        entry(path, "a.txt", &found);
        EXPECT_FALSE(found) << d.what;
    }

    // The same path and entry with whole bytes show that the refusals came from the damage and not
    // from the setup.
    put(path, good);
    EXPECT_EQ(entry(path, "a.txt", &found), text) << "the undamaged archive still reads";
}

}  // namespace file_utils_io_test
