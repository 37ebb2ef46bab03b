// ZipExtractor: flat packages unpack into their folder; hostile, damaged or
// oversized ones are refused whole, leave no folder and keep an older copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/ZipExtractor.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ZipWriter.h"

namespace zip_extractor_test {

namespace fs = std::filesystem;
using gxtest::ZipEntry;

// The files of a folder (names to contents); sub-folders are listed with "/".
std::map<std::string, std::string> listing(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Only the top level is read, so a file inside a sub-folder shows up just as its folder's name
    // with "/". The map sorts the names, which keeps comparisons independent of the order the file
    // system returns. A folder that doesn't exist makes the iterator throw, so the test fails
    // instead of seeing an empty listing.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        files[entry.is_directory() ? name + "/" : name] = entry.is_directory() ? "" : gxtest::fileText(entry.path());
    }
    return files;
}

// Each test works under a root named after itself, where documents exists at the start but the
// lesson folder does not. The package is written to the root, outside documents, so whatever
// appears beside the lesson comes from the extractor.
class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = gxtest::tempDir(std::string("zip/") + info->name());
        documents = root + "/documents";
        fs::create_directories(documents);
        // The trailing "/" matters: the tests append file names straight to this string.
        lesson = documents + "/lesson/";
    }

    std::string zip(const std::vector<ZipEntry>& entries)
    {
        const std::string path = root + "/package.zip";
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be
        // used in a function that returns a string. Every call writes to the same path, so a loop
        // must finish with one package before making the next.
        EXPECT_TRUE(gxtest::writeZip(path, entries));
        return path;
    }

    // An older copy of the lesson, as a previous download left it.
    void putOlderCopy()
    {
        fs::create_directories(lesson);
        // The temporary stream closes at the end of the statement, so the contents are on disk
        // before the extractor runs.
        std::ofstream(lesson + "data.plist") << "older";
    }

    std::string root;
    std::string documents;
    std::string lesson;
};

TEST_F(ZipExtractorTest, AFlatPackageUnpacksIntoItsFolder)
{
    const std::string path =
        zip({{"data.plist", "<plist/>"}, {"step1.png", std::string(5000, 'x'), false}, {"empty.txt", ""}});
    // Capture starts before open(), since the entry count is logged while the archive is opened.
    gxtest::LogCapture log;
    ZipExtractor extractor;
    ASSERT_TRUE(extractor.open(path));
    EXPECT_TRUE(log.hasLine("3  entries in the zip file"));
    ASSERT_TRUE(extractor.extractAll(lesson));
    EXPECT_EQ(listing(lesson),
              (std::map<std::string, std::string>{
                  {"data.plist", "<plist/>"}, {"empty.txt", ""}, {"step1.png", std::string(5000, 'x')}}));
    // Nothing but the lesson folder is left beside it.
    EXPECT_EQ(listing(documents).size(), 1u);
    EXPECT_TRUE(extractor.error().empty());
}

TEST_F(ZipExtractorTest, FoldersAndTheFilesInThemAreSkipped)
{
    // Entries in folders are passed over without failing the package, as long as a file remains at
    // the root. A package with only such entries is refused, as the last case of the bad packages
    // shows.
    const std::string path = zip({{"images/", ""}, {"images/a.png", "a"}, {"data.plist", "d"}});
    ZipExtractor extractor;
    ASSERT_TRUE(extractor.open(path));
    ASSERT_TRUE(extractor.extractAll(lesson));
    EXPECT_EQ(listing(lesson), (std::map<std::string, std::string>{{"data.plist", "d"}}));
}

TEST_F(ZipExtractorTest, ACompletePackageReplacesAnOlderCopy)
{
    putOlderCopy();
    // This file exists in the older copy alone. Its absence afterwards shows that the folder is
    // replaced and not merged with the new files.
    std::ofstream(lesson + "gone.png") << "old";
    const std::string path = zip({{"data.plist", "newer"}});
    ZipExtractor extractor;
    ASSERT_TRUE(extractor.open(path));
    ASSERT_TRUE(extractor.extractAll(lesson.substr(0, lesson.size() - 1)));  // without the "/"
    EXPECT_EQ(listing(lesson), (std::map<std::string, std::string>{{"data.plist", "newer"}}));
    EXPECT_EQ(listing(documents).size(), 1u);
}

TEST_F(ZipExtractorTest, BadPackagesAreRefusedWholeAndKeepTheOlderCopy)
{
    const std::string outside = root + "/outside.txt";
    const std::string zeros(20u << 20, '\0');  // 20 MiB that deflate to a few KiB
    const std::string content = "the lesson's own data";
    // Where a case pairs a good data.plist with a bad entry, the good file must not arrive either:
    // one bad entry refuses the whole package.
    const struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* reason;  // part of the logged reason
    } cases[] = {
        {"a parent folder", {{"data.plist", "d"}, {"../outside.txt", "x"}}, "\"..\""},
        {"a parent deeper down", {{"data.plist", "d"}, {"a/../../outside.txt", "x"}}, "\"..\""},
        {"an absolute name", {{"data.plist", "d"}, {outside, "x"}}, "absolute"},
        {"a backslash", {{"data.plist", "d"}, {"..\\outside.txt", "x"}}, "backslash"},
        {"a control character", {{"data.plist", "d"}, {"a\nb", "x"}}, "control character"},
        {"a link", {{"data.plist", "d"}, ZipEntry::link("link", outside)}, "is a link"},
        {"a zip bomb", {{"data.plist", "d"}, {"bomb.png", zeros}}, "compressed more than"},
        {"a bad checksum", {ZipEntry::lying("data.plist", content, std::nullopt, 0x12345678u)}, "checksum"},
        {"a header that lies about the size",
         {ZipEntry::lying("data.plist", content, uint64_t{5}, std::nullopt)},
         "checksum"},
        {"a name twice", {{"data.plist", "d"}, {"data.plist", "e"}}, "appears twice"},
        {"nothing at the root", {{"lesson/data.plist", "d"}}, "no file at its root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The older copy is made anew for each case, because the end of the loop removes the
        // lesson folder.
        putOlderCopy();
        const std::string path = zip(c.entries);
        gxtest::LogCapture log;
        ZipExtractor extractor;
        // These archives all open. The refusal has to come from extractAll(), which gives the
        // reason checked below.
        ASSERT_TRUE(extractor.open(path));
        EXPECT_FALSE(extractor.extractAll(lesson));
        EXPECT_NE(extractor.error().find(c.reason), std::string::npos) << extractor.error();
        EXPECT_TRUE(log.contains("ZipExtractor: cannot unpack " + path + ": "));
        // The older copy as it was, nothing beside it, nothing outside.
        EXPECT_EQ(listing(lesson), (std::map<std::string, std::string>{{"data.plist", "older"}}));
        // This count also catches the parent-folder names: from documents/lesson, "../outside.txt"
        // leads to documents/outside.txt, not to the file in the root checked next.
        EXPECT_EQ(listing(documents).size(), 1u);
        EXPECT_FALSE(fs::exists(outside));
        fs::remove_all(lesson);
    }
}

TEST_F(ZipExtractorTest, ARefusedPackageLeavesNoFolderWhereThereWasNone)
{
    const std::string path = zip({{"data.plist", "d"}, {"../outside.txt", "x"}});
    ZipExtractor extractor;
    ASSERT_TRUE(extractor.open(path));
    EXPECT_FALSE(extractor.extractAll(lesson));
    EXPECT_TRUE(fs::is_empty(documents));
}

TEST_F(ZipExtractorTest, CountsAndSizesAreCapped)
{
    ZipExtractor::Limits limits;
    limits.maxEntries = 3;
    limits.maxFileSize = 100;
    limits.maxTotalSize = 150;
    // The first case meets all three limits exactly: 3 entries, a largest file of 100 bytes, and
    // 100 + 50 + 0 = 150 together. Each of the others passes one limit by one: 4 entries, 101
    // bytes, or 100 + 51 = 151 with both files within their own limit.
    const struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        bool unpacks;
    } cases[] = {
        {"at every limit", {{"a", std::string(100, 'a')}, {"b", std::string(50, 'b')}, {"c", ""}}, true},
        {"too many entries", {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}, false},
        {"a file too large", {{"a", std::string(101, 'a')}}, false},
        {"too much together", {{"a", std::string(100, 'a')}, {"b", std::string(51, 'b')}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = zip(c.entries);
        ZipExtractor extractor;
        extractor.setLimits(limits);
        // Even the package with four entries opens; the limits take effect in extractAll().
        ASSERT_TRUE(extractor.open(path));
        EXPECT_EQ(extractor.extractAll(lesson), c.unpacks) << extractor.error();
        EXPECT_EQ(fs::exists(lesson), c.unpacks);
        // A folder left by a case that unpacks would make the next refusal look as if it had
        // created one.
        fs::remove_all(lesson);
    }
}

TEST_F(ZipExtractorTest, WhatIsNotAZipDoesNotOpen)
{
    const std::string path = zip({{"data.plist", std::string(4000, 'd'), false}, {"b.png", "b"}});
    const std::string whole = gxtest::fileText(path);
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"not a zip", "<plist/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(root + "/bad.zip", std::ios::binary | std::ios::trunc) << c.bytes;
        gxtest::LogCapture log;
        ZipExtractor extractor;
        EXPECT_FALSE(extractor.open(root + "/bad.zip"));
        EXPECT_TRUE(log.hasLine("ZipExtractor: cannot open " + root + "/bad.zip as a zip archive"));
        // Extracting after a failed open() must fail too, and must not create the folder.
        EXPECT_FALSE(extractor.extractAll(lesson));
        EXPECT_FALSE(fs::exists(lesson));
    }
    ZipExtractor missing;
    EXPECT_FALSE(missing.open(root + "/no such file.zip"));
}

TEST_F(ZipExtractorTest, TheLessonFolderIsPrivateToTheUser)
{
    const std::string path = zip({{"data.plist", "d"}});
    ZipExtractor extractor;
    ASSERT_TRUE(extractor.open(path));
    ASSERT_TRUE(extractor.extractAll(lesson));
    struct stat folder;
    // Fatal on failure, since the mode read next would otherwise be uninitialised.
    ASSERT_EQ(::stat(lesson.c_str(), &folder), 0);
    // The mask 0077 keeps the group and other bits: mode 0700 gives 0 and passes, while 0755 gives
    // 0055 and fails.
    EXPECT_EQ(folder.st_mode & 0077, 0u);
}

}  // namespace zip_extractor_test
