// Name resolution: search paths, resolution directories, the lookup
// dictionary and the cache of resolved names.
#include "FileUtilsFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace file_utils_path_test {

using Paths = std::vector<std::string>;

// Names are handed to the file utilities and the full path, file content or stored list that comes
// back is compared. Files are put in the package, the writable folder or another folder first, so
// that a result shows which place was searched. Resolved names are cached, so several tests delete
// a file after its first lookup: an unchanged answer then comes from the cache, and a changed one
// from a new search. Each test therefore depends on the order of its puts, lookups, removals and
// purges.
class FileUtilsPathTest : public gxtest::FileUtilsFixture {};

TEST_F(FileUtilsPathTest, EmptyAndAbsoluteNames)
{
    // An empty name stays empty and does not turn into the package root, although the root is
    // itself a search folder.
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    // An absolute name is used as it is, whether or not it exists.
    EXPECT_EQ(fu->fullPathForFilename("/tmp/none.png"), "/tmp/none.png");
    // The path came back unchanged above, so a non-empty result for an absolute name does not
    // prove that the file exists.
    EXPECT_FALSE(fu->isFileExist("/tmp/none.png"));
}

TEST_F(FileUtilsPathTest, RelativeNamesAreFoundInThePackage)
{
    put(package + "fonts/arial.ttf", "font");
    EXPECT_EQ(fu->fullPathForFilename("fonts/arial.ttf"), package + "fonts/arial.ttf");
    EXPECT_TRUE(fu->isFileExist("fonts/arial.ttf"));
    EXPECT_EQ(fu->getStringFromFile("fonts/arial.ttf"), "font");
}

TEST_F(FileUtilsPathTest, RelativeNamesDoNotSeeTheWritableFolder)
{
    // The file does exist, so the failed lookups below come from where it lies. Only its absolute
    // name reaches it.
    put(writable + "progress.dat", "x");
    EXPECT_FALSE(fu->isFileExist("progress.dat"));
    EXPECT_EQ(fu->fullPathForFilename("progress.dat"), "");
    EXPECT_TRUE(fu->isFileExist(writable + "progress.dat"));
}

TEST_F(FileUtilsPathTest, FoundNamesAreCachedUntilPurged)
{
    put(package + "a.png", "a");
    const std::string path = fu->fullPathForFilename("a.png");
    ASSERT_EQ(path, package + "a.png");

    // Deleted directly on disk, so the file utilities are not told and the cached entry stays.
    std::remove(path.c_str());
    EXPECT_EQ(fu->fullPathForFilename("a.png"), path) << "answered from the cache";
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), "");
}

TEST_F(FileUtilsPathTest, MissingNamesAreSearchedAgain)
{
    // A failed lookup must leave nothing in the cache, or the file put next would stay hidden
    // until a purge.
    EXPECT_EQ(fu->fullPathForFilename("late.png"), "");
    put(package + "late.png", "x");
    EXPECT_EQ(fu->fullPathForFilename("late.png"), package + "late.png");
}

TEST_F(FileUtilsPathTest, LookupDictionaryRenamesAndCachesUnderTheRequestedName)
{
    put(package + "b.png", "b");
    gx::ValueMap dict;
    // The key is the name callers ask for, the value the name that is searched for in its place.
    dict["a.png"] = gx::Value("b.png");
    fu->setFilenameLookupDictionary(dict);
    EXPECT_EQ(fu->getNewFilename("a.png"), "b.png");
    // A name without an entry passes through unchanged.
    EXPECT_EQ(fu->getNewFilename("c.png"), "c.png");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), package + "b.png");

    // Cached under a.png: still answered once b.png is gone.
    std::remove((package + "b.png").c_str());
    EXPECT_EQ(fu->fullPathForFilename("a.png"), package + "b.png");
}

TEST_F(FileUtilsPathTest, LookupDictionaryFileNeedsVersionOne)
{
    put(package + "b.png", "b");
    // Only the version number differs between the two files, so it alone decides whether the entry
    // for a.png takes effect.
    auto lookupFile = [](int version) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>metadata</key><dict><key>version</key><integer>") +
               std::to_string(version) +
               "</integer></dict>"
               "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
               "</dict></plist>\n";
    };
    put(package + "lookup2.plist", lookupFile(2));
    fu->loadFilenameLookupDictionaryFromFile("lookup2.plist");
    EXPECT_EQ(fu->getNewFilename("a.png"), "a.png");

    put(package + "lookup1.plist", lookupFile(1));
    fu->loadFilenameLookupDictionaryFromFile("lookup1.plist");
    EXPECT_EQ(fu->getNewFilename("a.png"), "b.png");
}

TEST_F(FileUtilsPathTest, SetSearchPaths)
{
    struct Case {
        // Every folder gets a closing slash if it lacks one. The empty entry, which stands for the
        // package root, is appended unless the list already has it: {"res"} becomes {"res/", ""},
        // while {"", "res"} keeps the root first.
        Paths requested;
        Paths expected;
    } cases[] = {
        {{"res"}, {"res/", ""}},
        {{"", "res"}, {"", "res/"}},
        {{"/abs/dir", "res/"}, {"/abs/dir/", "res/", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        fu->setSearchPaths(c.requested);
        EXPECT_EQ(fu->getSearchPaths(), c.expected);
        // The original list is kept as it was passed, without added slashes or root entry.
        EXPECT_EQ(fu->getOriginalSearchPaths(), c.requested);
    }
}

TEST_F(FileUtilsPathTest, SearchPathsAreTriedInOrder)
{
    // Each copy holds a different text, so the content read tells which folder won.
    put(package + "res/x.txt", "res");
    put(package + "x.txt", "root");
    put(root + "/abs/x.txt", "abs");
    fu->setSearchPaths({"res"});
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "res");
    // x.txt was resolved under res a moment ago. Reading "abs" now requires that changing the
    // search paths also drops the cached names.
    fu->setSearchPaths({root + "/abs"});
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "abs");
    fu->setSearchPaths({"nothing"});
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "root") << "the package root comes last";
}

TEST_F(FileUtilsPathTest, ResolutionDirectoriesGoBetweenTheFoldersAndTheFile)
{
    put(package + "images/hd/a.png", "hd");
    put(package + "images/a.png", "plain");

    // The name is split at its last slash and the directory put between: images/ + hd/ + a.png.
    // The empty entry that is added stands for the plain images/a.png.
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Paths{"hd/", ""}));
    EXPECT_EQ(fu->fullPathForFilename("images/a.png"), package + "images/hd/a.png");

    // The same list again keeps the cache.
    std::remove((package + "images/hd/a.png").c_str());
    fu->setSearchResolutionsOrder({"hd/", ""});
    EXPECT_EQ(fu->fullPathForFilename("images/a.png"), package + "images/hd/a.png");

    // A different list empties it.
    fu->setSearchResolutionsOrder({"sd", ""});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Paths{"sd/", ""}));
    // No sd folder exists, so the search falls through to the empty entry.
    EXPECT_EQ(fu->fullPathForFilename("images/a.png"), package + "images/a.png");
}

TEST_F(FileUtilsPathTest, AddingAResolutionDirectoryKeepsTheCache)
{
    put(package + "a.png", "plain");
    put(package + "sd/a.png", "sd");
    ASSERT_EQ(fu->fullPathForFilename("a.png"), package + "a.png");

    // With true the directory goes to the front, ahead of the empty entry, so it wins once the
    // name is searched again.
    fu->addSearchResolutionsOrder("sd", true);
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Paths{"sd/", ""}));
    EXPECT_EQ(fu->fullPathForFilename("a.png"), package + "a.png") << "cached before the change";
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.png"), package + "sd/a.png");

    // Without the flag it goes to the end, behind the empty entry, so ld/ is tried only when the
    // plain file is missing.
    fu->addSearchResolutionsOrder("ld");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (Paths{"sd/", "", "ld/"}));
}

TEST_F(FileUtilsPathTest, FullPathFromRelativeFile)
{
    // The folder part of relativeTo, up to its last slash, is put before the name. Without a slash
    // the name stays as it is. No file is created here, so the result is pure text work.
    struct Case {
        const char* name;
        const char* relativeTo;
        const char* expected;
    } cases[] = {
        {"b.png", "/x/y/a.plist", "/x/y/b.png"},
        {"b.png", "a.plist", "b.png"},
        {"sub/b.png", "sheets/a.plist", "sheets/sub/b.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(fu->fullPathFromRelativeFile(c.name, c.relativeTo), c.expected);
}

TEST_F(FileUtilsPathTest, ExtensionsAndAbsolutePaths)
{
    // The extension runs from the last dot to the end, in lower case: a/b.tar.GZ gives .gz.
    // Without a dot it is empty.
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"Photo.PNG", ".png"},
        {"README", ""},
        {"a/b.tar.GZ", ".gz"},
        {"dir.d/file", ".d/file"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fu->getFileExtension(c.path), c.extension) << c.path;

    EXPECT_TRUE(fu->isAbsolutePath("/a"));
    EXPECT_FALSE(fu->isAbsolutePath("a/b"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
}

TEST_F(FileUtilsPathTest, WritablePath)
{
    EXPECT_EQ(fu->getWritablePath(), writable);
    fu->setWritablePath("/some/where");
    // Unlike a search path, it gets no closing slash, so a caller that appends file names must
    // supply one.
    EXPECT_EQ(fu->getWritablePath(), "/some/where") << "stored unchanged";
    // An empty path brings back the default folder.
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(), writable);
}

TEST_F(FileUtilsPathTest, PopupNotifyIsProcessWide)
{
    EXPECT_TRUE(fu->isPopupNotify());
    fu->setPopupNotify(false);
    // The flag has to outlive the instance, so the test asks getInstance() again from here on
    // instead of using fu.
    gx::FileUtils::destroyInstance();
    EXPECT_FALSE(gx::FileUtils::getInstance()->isPopupNotify());
    // Restored because the setting would otherwise carry over into later tests of the same
    // process.
    gx::FileUtils::getInstance()->setPopupNotify(true);
}

TEST_F(FileUtilsPathTest, DirectoriesResolveThroughTheSearch)
{
    put(package + "lessons/one/step.plist", "x");
    EXPECT_TRUE(fu->isDirectoryExist("lessons"));
    EXPECT_TRUE(fu->isDirectoryExist("lessons/one"));
    EXPECT_FALSE(fu->isDirectoryExist("lessons/two"));
    // A regular file at that path does not count as a directory.
    EXPECT_FALSE(fu->isDirectoryExist("lessons/one/step.plist"));
    EXPECT_TRUE(fu->isDirectoryExist(package + "lessons"));
}

}  // namespace file_utils_path_test
