// The file utilities of this platform: relative names are looked up in the
// application package, absolute ones on the file system; property lists are
// read and written through host/.
#pragma once

#include "platform/FileUtils.h"

namespace gx {

class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    // The path set with setWritablePath, else the host's documents folder
    // (worked out again on every call). Ends with "/" unless set otherwise.
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;
    // Makes the directory with its missing parents.
    bool createDirectory(const std::string& dirPath) override;
    // Removes the tree, contents first, without following links; stops at the
    // first entry that cannot be removed.
    bool removeDirectory(const std::string& dirPath) override;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
    void valueMapCompact(ValueMap& valueMap) override;
    void valueVectorCompact(ValueVector& valueVector) override;
};

}  // namespace gx
