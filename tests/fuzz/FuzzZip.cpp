// Zip archives: read entry by entry through the file utilities, and
// unpacked as a downloaded lesson package is (into a folder of their own,
// which must hold nothing outside it afterwards).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unzip.h>

#include "FuzzSupport.h"
#include "core/ZipExtractor.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = gxfuzz::prepareProcess() + "input.zip";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The names the archive lists (at most 16), and one it does not.
    std::vector<std::string> names{"missing"};
    if (unzFile zip = unzOpen(path.c_str())) {
        for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 17;
             status = unzGoToNextFile(zip)) {
            char name[512];
            unz_file_info info;
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
                names.emplace_back(name);
        }
        unzClose(zip);
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    for (const std::string& name : names) {
        std::int64_t length = -1;
        unsigned char* bytes = files->getFileDataFromZip(path, name, &length);
        std::free(bytes);
    }

    namespace fs = std::filesystem;
    const fs::path unpacked = gxfuzz::prepareProcess() + "unpacked";
    std::error_code error;
    fs::remove_all(unpacked, error);
    fs::create_directories(unpacked, error);
    {
        ZipExtractor extractor;
        ZipExtractor::Limits limits;
        limits.maxFileSize = limits.maxTotalSize = 1 << 20;
        extractor.setLimits(limits);
        if (extractor.open(path))
            extractor.extractAll((unpacked / "lesson").string());
    }
    // Nothing was written beside the destination.
    for (const auto& entry : fs::directory_iterator(unpacked, error))
        if (entry.path().filename() != "lesson")
            std::abort();
    fs::remove_all(unpacked, error);
    return 0;
}
