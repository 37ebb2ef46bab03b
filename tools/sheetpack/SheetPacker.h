// Packs pictures into a sprite sheet: a texture of all of them and a frame
// list that says where each one lies.
//
// The texture is an uncompressed PowerVR container (version 3, or 2) in
// RGBA8888 or RGBA4444, wrapped in a GXZ container (".pvr.gxz"). The frame
// list is an XML property list (".pv.plist") of sheet format 3 (or 2):
// "frames" maps each picture's name to its rectangle in the texture, its
// trim offset and its untrimmed size; "metadata" gives the format, the
// texture size, its pixel format and file name. All lengths are pixels.
#pragma once

#include <string>
#include <vector>

namespace sheetpack {

// One picture: RGBA8888 pixels, rows top to bottom, alpha not
// premultiplied.
struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

enum class PixelFormat { RGBA8888, RGBA4444 };

struct Options {
    // Frame-list format: 2 or 3.
    int format = 3;
    PixelFormat pixelFormat = PixelFormat::RGBA8888;
    // PowerVR container version: 3 (alpha premultiplied, flagged in the
    // header) or 2 (alpha kept straight).
    int pvrVersion = 3;
    // Cut the fully transparent border off each picture.
    bool trim = true;
    // Empty pixels around and between the pictures.
    int padding = 1;
    // The largest texture side.
    int maxSize = 4096;
    // The zlib level of the texture's container: 1 (fastest) to 9
    // (smallest).
    int compressionLevel = 9;
};

// Where one picture went.
struct Frame {
    std::string name;
    // The (trimmed) picture in the texture, y down from the top row.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The trimmed picture's centre minus the untrimmed picture's centre,
    // y up.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

struct Sheet {
    int width = 0;
    int height = 0;
    // RGBA8888, rows top to bottom, alpha not premultiplied.
    std::vector<unsigned char> rgba;
    // In name order.
    std::vector<Frame> frames;
};

// The largest picture side read or packed.
constexpr int MAX_PICTURE_SIZE = 16384;

// Reads a PNG file (any colour type) as RGBA8888.
bool readPng(const std::string& path, Picture& out, std::string* error = nullptr);
// Reads every ".png" file of the folder (not its subfolders), in name order;
// each picture is named by its file name. Fails on the first file that does
// not read, and for a folder without pictures.
bool readFolder(const std::string& folder, std::vector<Picture>& out, std::string* error = nullptr);

// Places the pictures in one texture. Fails for a bad option, an empty,
// unnamed or oversized picture, two pictures of one name, and pictures that
// do not fit the largest texture.
bool pack(const std::vector<Picture>& pictures, const Options& options, Sheet& out, std::string* error = nullptr);

// The PowerVR container of the sheet's texture in the options' version and
// pixel format.
std::vector<unsigned char> encodePvr(const Sheet& sheet, const Options& options);
// The frame list; `textureFileName` is recorded in the metadata.
std::string framesPlist(const Sheet& sheet, const Options& options, const std::string& textureFileName);

// Packs the pictures and writes `<outputBase>.pvr.gxz` and
// `<outputBase>.pv.plist`. Each file is written under a temporary name and
// renamed into place, the texture first, so a failed run leaves no partial
// file.
bool writeSheet(const std::vector<Picture>& pictures, const Options& options, const std::string& outputBase,
                std::string* error = nullptr);

}  // namespace sheetpack
