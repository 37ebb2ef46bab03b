/*
 * Turns a set of RGBA pictures into one PowerVR texture and an XML frame list. Pictures loaded by
 * readFolder go to writeSheet, where pack checks and crops them, tries power-of-two widths through
 * shelfPack and copies the pixels into a Sheet. encodePvr and framesPlist then read that Sheet
 * with the same Options and rely on pack having checked both. Texture and frame list are complete
 * in memory before the first file is written. Errors come back as false plus a message set through
 * fail.
 */
#include "tools/sheetpack/SheetPacker.h"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "tools/gxz/GxzWriter.h"

namespace sheetpack {

namespace {

// The constant false lets a caller set the message and leave in one statement. A null error drops
// the message, not the failure.
bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

void putLE32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putLE64(std::vector<unsigned char>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

bool endsWithPng(const std::string& name)
{
    // A file called just .png has no stem and is turned away; the test also keeps the substr start
    // from wrapping.
    if (name.size() <= 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

// The smallest rectangle holding every pixel with some alpha; the whole
// picture when it has none.
void opaqueBounds(const Picture& picture, int& x0, int& y0, int& x1, int& y1)
{
    // The bounds start inside out, so the first pixel with alpha sets all four, and x1 stays -1
    // only if there is none. They are inclusive: a lone pixel at (3, 2) gives 3, 2, 3, 2.
    x0 = picture.width;
    y0 = picture.height;
    x1 = -1;
    y1 = -1;
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* row = picture.rgba.data() + static_cast<size_t>(y) * picture.width * 4;
        for (int x = 0; x < picture.width; ++x) {
            if (row[x * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // Falling back to the full picture keeps the crop at least one pixel wide and high, so a blank
    // picture still gets a frame.
    if (x1 < 0) {
        x0 = 0;
        y0 = 0;
        x1 = picture.width - 1;
        y1 = picture.height - 1;
    }
}

// One picture on its way into the texture. The index into the caller's vector ties it to its
// pixels, so the item list can be sorted freely. The crop counts from the picture's top-left
// corner, x and y from the texture's.
struct Placement {
    size_t picture;
    int cropX, cropY, width, height;
    int x = 0, y = 0;
};

// Shelf packing into a texture `width` wide; the height used, or -1 when a
// picture is wider than the texture or the height passes `maxHeight`.
int shelfPack(std::vector<Placement>& items, int width, int padding, int maxHeight)
{
    // With padding 1 and width 16, pictures of 7x5, 6x5 and 4x3 land at (1, 1), (9, 1) and,
    // because 16 + 4 + 1 passes 16, on a new shelf at (1, 7). The height returned is 7 + 3 + 1 =
    // 11.
    int x = padding;
    int y = padding;
    int shelfHeight = 0;
    for (auto& item : items) {
        if (item.width + 2 * padding > width)
            return -1;
        if (x + item.width + padding > width) {
            y += shelfHeight + padding;
            x = padding;
            shelfHeight = 0;
        }
        item.x = x;
        item.y = y;
        x += item.width + padding;
        shelfHeight = std::max(shelfHeight, item.height);
        if (y + shelfHeight + padding > maxHeight)
            return -1;
    }
    return y + shelfHeight + padding;
}

std::string escapeXml(const std::string& text)
{
    std::string out;
    // A single pass keeps the ampersands of inserted entities from being escaped again. Other
    // bytes pass unchanged, so UTF-8 names survive.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string number(float value)
{
    char buffer[32];
    // %g drops trailing zeros, and its six significant digits hold the offsets from pack exactly:
    // these are multiples of one half and stay below 8192.
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

std::string number(int value)
{
    return std::to_string(value);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
    // The temporary file lies beside the target, so the rename stays within one directory and, on
    // POSIX systems, replaces an older file in one step.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return fail(error, "cannot create " + temporary + ": " + std::strerror(errno));
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after a
    // successful fwrite.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because std::remove may change errno.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + reason);
    }
    return true;
}

}  // namespace

bool readPng(const std::string& path, Picture& out, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return fail(error, path + ": " + image.message);
    // The size is known before the pixels are read, so a picture too large is refused before
    // memory is reserved for it. The image is already open, hence the png_image_free.
    if (image.width == 0 || image.height == 0 || image.width > MAX_PICTURE_SIZE || image.height > MAX_PICTURE_SIZE) {
        png_image_free(&image);
        return fail(error,
                    path + ": a picture must be 1 to " + std::to_string(MAX_PICTURE_SIZE) + " pixels wide and high");
    }
    // Has to be set before PNG_IMAGE_SIZE, which derives the byte count from it. libpng converts
    // other colour types to these four channels.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return fail(error, path + ": " + message);
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(pixels);
    const size_t slash = path.find_last_of('/');
    out.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

bool readFolder(const std::string& folder, std::vector<Picture>& out, std::string* error)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return fail(error, "cannot open the folder " + folder + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && endsWithPng(name))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives entries in no fixed order. The sort compares bytes, so 10.png comes before
    // 2.png and B.png before a.png.
    std::sort(names.begin(), names.end());
    if (names.empty())
        return fail(error, "no PNG pictures in " + folder);

    out.clear();
    for (const std::string& name : names) {
        Picture picture;
        if (!readPng(folder + "/" + name, picture, error))
            return false;
        out.push_back(std::move(picture));
    }
    return true;
}

bool pack(const std::vector<Picture>& pictures, const Options& options, Sheet& out, std::string* error)
{
    // The format and PowerVR version are used only after packing, but are checked here because
    // framesPlist and encodePvr treat a value other than 3 as 2.
    if (options.format != 2 && options.format != 3)
        return fail(error, "the frame-list format must be 2 or 3");
    if (options.pvrVersion != 2 && options.pvrVersion != 3)
        return fail(error, "the PowerVR version must be 2 or 3");
    if (options.padding < 0 || options.padding > 64)
        return fail(error, "the padding must be 0 to 64 pixels");
    if (options.maxSize < 1 || options.maxSize > MAX_PICTURE_SIZE)
        return fail(error, "the largest texture side must be 1 to " + std::to_string(MAX_PICTURE_SIZE));
    if (pictures.empty())
        return fail(error, "no pictures to pack");

    std::set<std::string> names;
    std::vector<Placement> items;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        if (p.name.empty())
            return fail(error, "a picture has no name");
        // Names become the keys of the frame list's dictionary, so a duplicate would hide a
        // picture. Being unique, they also settle ties in the sort below.
        if (!names.insert(p.name).second)
            return fail(error, "two pictures are named " + p.name);
        // opaqueBounds and the row copies index rgba by width and height without checks of their
        // own, so the buffer must match exactly.
        if (p.width <= 0 || p.height <= 0 || p.width > MAX_PICTURE_SIZE || p.height > MAX_PICTURE_SIZE ||
            p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4)
            return fail(error, p.name + ": not a picture of 1 to " + std::to_string(MAX_PICTURE_SIZE) +
                                   " pixels a side with 4 bytes a pixel");
        Placement item{i, 0, 0, p.width, p.height};
        if (options.trim) {
            int x0, y0, x1, y1;
            opaqueBounds(p, x0, y0, x1, y1);
            item.cropX = x0;
            item.cropY = y0;
            item.width = x1 - x0 + 1;
            item.height = y1 - y0 + 1;
        }
        items.push_back(item);
    }

    // Tallest first, then by name, so that equal input packs equally.
    std::sort(items.begin(), items.end(), [&](const Placement& a, const Placement& b) {
        if (a.height != b.height)
            return a.height > b.height;
        return pictures[a.picture].name < pictures[b.picture].name;
    });

    // The narrowest power-of-two width whose packing has the least area.
    int bestWidth = -1;
    int bestHeight = -1;
    for (int width = 1; width <= options.maxSize; width *= 2) {
        const int height = shelfPack(items, width, options.padding, options.maxSize);
        if (height < 0)
            continue;
        // The strict comparison keeps the narrower width on a tie. One 30x30 picture with padding
        // 1 needs 32x32 at width 32 and 64x32 at width 64, so 32 stays.
        if (bestWidth < 0 || static_cast<int64_t>(width) * height < static_cast<int64_t>(bestWidth) * bestHeight) {
            bestWidth = width;
            bestHeight = height;
        }
        if (width > options.maxSize / 2)
            break;
    }
    if (bestWidth < 0)
        return fail(error,
                    "the pictures do not fit a texture of " + std::to_string(options.maxSize) + " pixels a side");
    // Each trial overwrites the positions in items, which now belong to the last width tried, so
    // the winning width has to be packed once more before x and y are read.
    shelfPack(items, bestWidth, options.padding, options.maxSize);

    out = Sheet();
    out.width = bestWidth;
    out.height = bestHeight;
    // Zero filling makes the padding and the gaps between shelves fully transparent.
    out.rgba.assign(static_cast<size_t>(bestWidth) * bestHeight * 4, 0);
    for (const Placement& item : items) {
        const Picture& p = pictures[item.picture];
        for (int row = 0; row < item.height; ++row) {
            const unsigned char* src =
                p.rgba.data() + (static_cast<size_t>(item.cropY + row) * p.width + item.cropX) * 4;
            unsigned char* dst = out.rgba.data() + (static_cast<size_t>(item.y + row) * bestWidth + item.x) * 4;
            std::memcpy(dst, src, static_cast<size_t>(item.width) * 4);
        }
        Frame frame;
        frame.name = p.name;
        frame.x = item.x;
        frame.y = item.y;
        frame.width = item.width;
        frame.height = item.height;
        frame.sourceWidth = p.width;
        frame.sourceHeight = p.height;
        // Centres compared with y up: the crop's bottom edge lies
        // height - cropY - item.height above the picture's.
        frame.offsetX = static_cast<float>(item.cropX) + item.width / 2.0f - p.width / 2.0f;
        // A 10x10 picture cropped to 4x6 at (2, 1) gets offsetX 2 + 2 - 5 = -1 and offsetY 3 + 3 -
        // 5 = 1: its centre lies one pixel left of and one above the picture's. Odd sizes give
        // halves.
        frame.offsetY = static_cast<float>(p.height - item.cropY - item.height) + item.height / 2.0f - p.height / 2.0f;
        out.frames.push_back(frame);
    }
    std::sort(out.frames.begin(), out.frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    return true;
}

std::vector<unsigned char> encodePvr(const Sheet& sheet, const Options& options)
{
    // The version 3 header flag for premultiplied alpha is set below from this same value, so
    // pixels and flag agree. Version 2 is written with straight alpha.
    const bool premultiply = options.pvrVersion == 3;
    const bool rgba4444 = options.pixelFormat == PixelFormat::RGBA4444;
    const size_t pixels = static_cast<size_t>(sheet.width) * sheet.height;

    // Written in place: sheets run to tens of megabytes.
    std::vector<unsigned char> payload(pixels * (rgba4444 ? 2 : 4));
    unsigned char* p = payload.data();
    const unsigned char* src = sheet.rgba.data();
    for (size_t i = 0; i < pixels; ++i, src += 4) {
        unsigned char c[4] = {src[0], src[1], src[2], src[3]};
        if (premultiply) {
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0. Alpha itself is
            // left out of the loop.
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<unsigned char>((c[k] * c[3] + 127) / 255);
        }
        if (rgba4444) {
            // Rounds to the nearest of 16 levels: 128 gives (1920 + 127) / 255 = 8. Premultiplying
            // comes first, so that product is taken from 8-bit values.
            auto q = [](unsigned char v) { return static_cast<unsigned>((v * 15 + 127) / 255); };
            // Red takes the top four bits and alpha the lowest. Opaque red is 0xF00F, stored low
            // byte first as 0F F0.
            const unsigned value = (q(c[0]) << 12) | (q(c[1]) << 8) | (q(c[2]) << 4) | q(c[3]);
            *p++ = static_cast<unsigned char>(value & 0xFF);
            *p++ = static_cast<unsigned char>(value >> 8);
        } else {
            for (int k = 0; k < 4; ++k)
                *p++ = c[k];
        }
    }

    std::vector<unsigned char> out;
    out.reserve(52 + payload.size());
    if (options.pvrVersion == 3) {
        putLE32(out, 0x03525650);                 // version
        putLE32(out, premultiply ? 0x02 : 0x00);  // flags: premultiplied alpha
        // Channel letters r, g, b, a and their bit counts.
        putLE64(out, rgba4444 ? 0x0404040461626772ULL : 0x0808080861626772ULL);
        putLE32(out, 0);                    // linear colour space
        putLE32(out, rgba4444 ? 4u : 0u);   // unsigned normalised short / byte
        putLE32(out, static_cast<uint32_t>(sheet.height));
        putLE32(out, static_cast<uint32_t>(sheet.width));
        putLE32(out, 1);  // depth
        putLE32(out, 1);  // surfaces
        putLE32(out, 1);  // faces
        // Version 3 counts the top level itself, so a single image is 1 here and 0 in version 2.
        putLE32(out, 1);  // mipmap levels
        putLE32(out, 0);  // metadata bytes
    } else {
        putLE32(out, 52);  // header length
        putLE32(out, static_cast<uint32_t>(sheet.height));
        putLE32(out, static_cast<uint32_t>(sheet.width));
        putLE32(out, 0);                                            // mipmaps below the first level
        putLE32(out, (rgba4444 ? 0x10u : 0x12u) | 0x8000u);         // pixel format, has alpha
        putLE32(out, static_cast<uint32_t>(payload.size()));        // data length
        putLE32(out, rgba4444 ? 16u : 32u);                         // bits per pixel
        // The masks apply to a pixel loaded as a little-endian number: in RGBA8888 red is the
        // first and so the lowest byte, in RGBA4444 the top four bits.
        putLE32(out, rgba4444 ? 0xF000u : 0x000000FFu);             // red mask
        putLE32(out, rgba4444 ? 0x0F00u : 0x0000FF00u);             // green mask
        putLE32(out, rgba4444 ? 0x00F0u : 0x00FF0000u);             // blue mask
        putLE32(out, rgba4444 ? 0x000Fu : 0xFF000000u);             // alpha mask
        out.insert(out.end(), {'P', 'V', 'R', '!'});
        putLE32(out, 1);  // surfaces
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::string framesPlist(const Sheet& sheet, const Options& options, const std::string& textureFileName)
{
    auto str = [](const std::string& key, const std::string& value) {
        return "<key>" + escapeXml(key) + "</key><string>" + escapeXml(value) + "</string>";
    };
    auto point = [](float x, float y) { return "{" + number(x) + "," + number(y) + "}"; };
    auto size = [](int w, int h) { return "{" + number(w) + "," + number(h) + "}"; };
    auto rect = [&](int x, int y, int w, int h) { return "{" + size(x, y) + "," + size(w, h) + "}"; };

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    xml += "  <key>frames</key>\n  <dict>\n";
    for (const Frame& f : sheet.frames) {
        xml += "    <key>" + escapeXml(f.name) + "</key>\n    <dict>\n";
        if (options.format == 3) {
            xml += "      <key>aliases</key><array/>\n";
            xml += "      " + str("spriteOffset", point(f.offsetX, f.offsetY)) + "\n";
            xml += "      " + str("spriteSize", size(f.width, f.height)) + "\n";
            xml += "      " + str("spriteSourceSize", size(f.sourceWidth, f.sourceHeight)) + "\n";
            xml += "      " + str("textureRect", rect(f.x, f.y, f.width, f.height)) + "\n";
            // shelfPack does not turn pictures, so the flag is constant.
            xml += "      <key>textureRotated</key><false/>\n";
        } else {
            xml += "      " + str("frame", rect(f.x, f.y, f.width, f.height)) + "\n";
            xml += "      " + str("offset", point(f.offsetX, f.offsetY)) + "\n";
            xml += "      <key>rotated</key><false/>\n";
            xml += "      " + str("sourceSize", size(f.sourceWidth, f.sourceHeight)) + "\n";
        }
        xml += "    </dict>\n";
    }
    xml += "  </dict>\n  <key>metadata</key>\n  <dict>\n";
    xml += "    <key>format</key><integer>" + number(options.format) + "</integer>\n";
    xml += "    " +
           str("pixelFormat", options.pixelFormat == PixelFormat::RGBA4444 ? "RGBA4444" : "RGBA8888") + "\n";
    xml += "    " + str("size", size(sheet.width, sheet.height)) + "\n";
    xml += "    " + str("textureFileName", textureFileName) + "\n";
    xml += "  </dict>\n</dict>\n</plist>\n";
    return xml;
}

bool writeSheet(const std::vector<Picture>& pictures, const Options& options, const std::string& outputBase,
                std::string* error)
{
    Sheet sheet;
    if (!pack(pictures, options, sheet, error))
        return false;
    const std::vector<unsigned char> pvr = encodePvr(sheet, options);
    std::vector<unsigned char> gxz;
    if (!gxz::makeContainer(pvr.data(), pvr.size(), gxz, error, options.compressionLevel))
        return false;

    const std::string texturePath = outputBase + ".pvr.gxz";
    // The metadata holds the bare file name, so the two files can be moved together to another
    // folder.
    const size_t slash = texturePath.find_last_of('/');
    const std::string textureFileName = slash == std::string::npos ? texturePath : texturePath.substr(slash + 1);
    const std::string plist = framesPlist(sheet, options, textureFileName);

    // The && stops before the frame list if the texture could not be written, so a new list does
    // not appear without its texture.
    return writeFileAtomically(texturePath, gxz.data(), gxz.size(), error) &&
           writeFileAtomically(outputBase + ".pv.plist", plist.data(), plist.size(), error);
}

}  // namespace sheetpack
