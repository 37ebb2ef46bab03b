/*
 * Loads frame lists and textures and cuts single pictures back out of them. readFrameList and
 * readTexture read a file into memory and pass it to parseFrameList and decodeTexture, which use
 * the path only in messages. A caller looks a frame up with FrameList::find and gives it, with the
 * decoded texture, to framePixels, which puts it at its place in the untrimmed picture. The one
 * state shared between calls is the device texture support, set on the first decode.
 */
#include "tools/sheetreader/SheetReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/Ref.h"
#include "host/PropertyList.h"
#include "platform/image/Image.h"
#include "tools/draw/Pixels.h"

namespace sheetreader {

namespace {

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool readBytes(const std::string& path, std::vector<unsigned char>& out, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail(error, path + ": " + std::strerror(errno));
    out.clear();
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before fclose. An empty file succeeds with no bytes.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok || fail(error, path + ": cannot be read");
}

// The numbers of a string such as "{{1,2},{3,4}}" or "{5,6}".
std::vector<double> numbers(const std::string& text)
{
    std::vector<double> values;
    const char* p = text.c_str();
    while (*p) {
        if (*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            values.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return values;
}

std::string stringOf(const host::PlistNode& dict, const std::string& key)
{
    // A missing key and a value of another kind both come back as an empty string. numbers finds
    // nothing in it, so parseFrameList's count check rejects the frame.
    const host::PlistNode* node = dict.find(key);
    return node && node->kind == host::PlistNode::Kind::String ? node->text : std::string();
}

bool boolOf(const host::PlistNode& dict, const std::string& key)
{
    const host::PlistNode* node = dict.find(key);
    return node && node->kind == host::PlistNode::Kind::Boolean && node->boolean;
}

}  // namespace

const Frame* FrameList::find(const std::string& name) const
{
    // The binary search needs the frames in name order, which parseFrameList establishes by its
    // final sort. lower_bound stops at the first name not less than the one sought, so equality is
    // still to be tested.
    const auto it = std::lower_bound(frames.begin(), frames.end(), name,
                                     [](const Frame& f, const std::string& n) { return f.name < n; });
    return it != frames.end() && it->name == name ? &*it : nullptr;
}

bool readFrameList(const std::string& path, FrameList& out, std::string* error)
{
    std::vector<unsigned char> bytes;
    return readBytes(path, bytes, error) && parseFrameList(bytes, path, out, error);
}

bool parseFrameList(const std::vector<unsigned char>& bytes, const std::string& path, FrameList& out,
                    std::string* error)
{
    host::PlistNode root;
    std::string message;
    if (!host::parsePropertyList(bytes.data(), bytes.size(), &root, &message))
        return fail(error, path + ": not a property list (" + message + ")");
    const host::PlistNode* frames = root.find("frames");
    if (!frames || frames->kind != host::PlistNode::Kind::Dictionary)
        return fail(error, path + ": no \"frames\" dictionary");
    // Filled aside and moved to out at the end, so a failure halfway leaves the caller's list
    // unchanged.
    FrameList list;
    if (const host::PlistNode* metadata = root.find("metadata")) {
        if (const host::PlistNode* format = metadata->find("format"))
            list.format = static_cast<int>(format->kind == host::PlistNode::Kind::Real ? format->real : format->integer);
        list.textureFileName = stringOf(*metadata, "textureFileName");
    }
    for (size_t i = 0; i < frames->children.size(); ++i) {
        const host::PlistNode& entry = frames->children[i];
        Frame frame;
        frame.name = frames->keys[i];
        if (entry.kind != host::PlistNode::Kind::Dictionary)
            return fail(error, path + ": the frame " + frame.name + " is not a dictionary");
        std::vector<double> rect;
        std::vector<double> offset;
        std::vector<double> source;
        if (list.format == 3) {
            rect = numbers(stringOf(entry, "textureRect"));
            const std::vector<double> size = numbers(stringOf(entry, "spriteSize"));
            if (rect.size() == 4 && size.size() == 2) {
                // Format 3 gives the size twice, and spriteSize wins when both are complete:
                // textureRect {{1,1},{40,30}} with spriteSize {30,40} yields 30 wide and 40 high.
                // framePixels expects this upright size and swaps the sides itself for a turned
                // frame.
                rect[2] = size[0];
                rect[3] = size[1];
            }
            offset = numbers(stringOf(entry, "spriteOffset"));
            source = numbers(stringOf(entry, "spriteSourceSize"));
            frame.rotated = boolOf(entry, "textureRotated");
        } else {
            rect = numbers(stringOf(entry, "frame"));
            offset = numbers(stringOf(entry, "offset"));
            source = numbers(stringOf(entry, "sourceSize"));
            frame.rotated = boolOf(entry, "rotated");
        }
        if (rect.size() != 4 || offset.size() != 2 || source.size() != 2)
            return fail(error, path + ": the frame " + frame.name + " lacks its rectangle, offset or size");
        frame.x = static_cast<int>(rect[0]);
        frame.y = static_cast<int>(rect[1]);
        frame.width = static_cast<int>(rect[2]);
        frame.height = static_cast<int>(rect[3]);
        frame.offsetX = static_cast<float>(offset[0]);
        frame.offsetY = static_cast<float>(offset[1]);
        frame.sourceWidth = static_cast<int>(source[0]);
        frame.sourceHeight = static_cast<int>(source[1]);
        list.frames.push_back(frame);
    }
    std::sort(list.frames.begin(), list.frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    out = std::move(list);
    return true;
}

bool readTexture(const std::string& path, Texture& out, std::string* error, bool pixels)
{
    std::vector<unsigned char> bytes;
    return readBytes(path, bytes, error) && decodeTexture(bytes, path, out, error, pixels);
}

bool decodeTexture(const std::vector<unsigned char>& bytes, const std::string& path, Texture& out, std::string* error,
                   bool pixels)
{
    // No GL context here: the containers are read as on a device that takes
    // no compressed format (set once, before any thread decodes).
    static std::once_flag once;
    std::call_once(once, [] {
        // Static, so the pointer handed over stays valid after the lambda returns.
        static const gx::Image::DeviceTextureSupport support;
        gx::Image::overrideDeviceTextureSupport(&support);
    });
    gx::Image* image = new gx::Image();
    const bool decoded = !bytes.empty() && image->initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    if (!decoded) {
        image->release();
        return fail(error, path + ": does not decode");
    }
    Texture texture;
    texture.width = image->getWidth();
    texture.height = image->getHeight();
    // Callers that want the size alone skip the pixel conversion; rgba then stays empty, and
    // framePixels returns nothing for such a texture.
    if (!pixels) {
        image->release();
        out = std::move(texture);
        return true;
    }
    const size_t count = static_cast<size_t>(texture.width) * texture.height;
    const unsigned char* data = image->getData();
    const bool premultiplied = image->hasPremultipliedAlpha();
    switch (image->getRenderFormat()) {
    case gx::PixelFormat::RGBA8888:
        if (image->getDataLen() >= static_cast<std::int64_t>(count * 4))
            texture.rgba.assign(data, data + count * 4);
        break;
    case gx::PixelFormat::RGB888:
        if (image->getDataLen() >= static_cast<std::int64_t>(count * 3)) {
            texture.rgba.resize(count * 4);
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(&texture.rgba[i * 4], data + i * 3, 3);
                texture.rgba[i * 4 + 3] = 255;
            }
        }
        break;
    case gx::PixelFormat::RGBA4444:
        if (image->getDataLen() >= static_cast<std::int64_t>(count * 2)) {
            texture.rgba.resize(count * 4);
            for (size_t i = 0; i < count; ++i) {
                // The low byte comes first, with red in the top four bits. Multiplying by 17
                // spreads 0 to 15 over 0 to 255: 0F F0 reads as 0xF00F and becomes 255, 0, 0, 255.
                const unsigned v = data[i * 2] | (data[i * 2 + 1] << 8);
                for (int k = 0; k < 4; ++k)
                    texture.rgba[i * 4 + k] = static_cast<unsigned char>(((v >> (12 - 4 * k)) & 0xF) * 17);
            }
        }
        break;
    // Another format, like data shorter than the size calls for, leaves rgba empty while the call
    // still returns true, so a caller that needs pixels has to look at rgba.
    default:
        break;
    }
    if (premultiplied)
        draw::unpremultiply(texture.rgba.data(), texture.rgba.size() / 4);
    image->release();
    out = std::move(texture);
    return true;
}

std::vector<unsigned char> framePixels(const Texture& texture, const Frame& frame)
{
    // The frame stores the upright size, so a turned picture covers height by width in the
    // texture.
    const int w = frame.rotated ? frame.height : frame.width;
    const int h = frame.rotated ? frame.width : frame.height;
    // Frames reaching outside the texture give an empty result, which keeps the copy loop's
    // texture index within rgba.
    if (texture.rgba.empty() || frame.x < 0 || frame.y < 0 || frame.x + w > texture.width ||
        frame.y + h > texture.height || frame.sourceWidth <= 0 || frame.sourceHeight <= 0)
        return {};
    std::vector<unsigned char> out(static_cast<size_t>(frame.sourceWidth) * frame.sourceHeight * 4, 0);
    // Where the trimmed picture's top-left corner lies in the untrimmed one.
    const int left = static_cast<int>(std::lround(frame.sourceWidth / 2.0 + frame.offsetX - frame.width / 2.0));
    // This undoes the offset from pack; y is subtracted because offsetY counts upwards. A 4x6
    // frame of a 10x10 picture with offset (-1, 1) gives left 5 - 1 - 2 = 2 and top 5 - 1 - 3 = 1.
    const int top = static_cast<int>(std::lround(frame.sourceHeight / 2.0 - frame.offsetY - frame.height / 2.0));
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // A turned picture is stored 90 degrees clockwise.
            const int tx = frame.rotated ? frame.x + (frame.height - 1 - y) : frame.x + x;
            // For a turned 3x2 picture at (0, 0), stored 2 wide and 3 high, the top-left pixel
            // comes from (1, 0) and the top-right one from (1, 2).
            const int ty = frame.rotated ? frame.y + x : frame.y + y;
            const int ox = left + x;
            const int oy = top + y;
            // An offset may push part of the frame past the untrimmed picture; those pixels are
            // dropped rather than written outside the buffer.
            if (ox < 0 || oy < 0 || ox >= frame.sourceWidth || oy >= frame.sourceHeight)
                continue;
            std::memcpy(&out[(static_cast<size_t>(oy) * frame.sourceWidth + ox) * 4],
                        &texture.rgba[(static_cast<size_t>(ty) * texture.width + tx) * 4], 4);
        }
    }
    return out;
}

}  // namespace sheetreader
