// Reads what the application reads of a sprite sheet or a picture: the
// frame list of a ".pv.plist" (formats 1 to 3, the keys the sprite-frame
// cache takes) and any texture file, decoded by the engine's own image
// decoders (a PowerVR texture in its GXZ container, PNG, ...).
#pragma once

#include <string>
#include <vector>

#include "tools/sheetpack/SheetPacker.h"

namespace sheetreader {

// A frame as the sheet packer writes it, and whether the picture is stored
// turned (90 degrees clockwise; width and height are then the picture's
// own).
struct Frame : sheetpack::Frame {
    bool rotated = false;
};

struct FrameList {
    int format = 0;
    std::string textureFileName;  // metadata "textureFileName", may be empty
    std::vector<Frame> frames;    // in name order

    const Frame* find(const std::string& name) const;
};

// False with a message for a file that is missing or not a property list,
// or a "frames" entry that is not a dictionary or lacks its rectangle.
bool readFrameList(const std::string& path, FrameList& out, std::string* error = nullptr);
// The same of the file's bytes, read elsewhere (`path` names it in messages).
bool parseFrameList(const std::vector<unsigned char>& bytes, const std::string& path, FrameList& out,
                    std::string* error = nullptr);

struct Texture {
    int width = 0;
    int height = 0;
    // Straight RGBA8888, rows top to bottom; empty when the decoded format
    // is not one of RGBA8888, RGB888 or RGBA4444.
    std::vector<unsigned char> rgba;
};

// Decodes an image file the way the texture cache does (from any thread); with `pixels`
// false only its size is kept (enough to know that it decodes). False with a
// message when the file is missing or does not decode.
bool readTexture(const std::string& path, Texture& out, std::string* error = nullptr, bool pixels = true);
// The same of the file's bytes, read elsewhere (`path` names it in messages).
bool decodeTexture(const std::vector<unsigned char>& bytes, const std::string& path, Texture& out,
                   std::string* error = nullptr, bool pixels = true);

// The frame's pixels at its untrimmed size (transparent where trimmed), as
// straight RGBA8888; empty when the texture has no pixels or the frame lies
// outside it.
std::vector<unsigned char> framePixels(const Texture& texture, const Frame& frame);

}  // namespace sheetreader
