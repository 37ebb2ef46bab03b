// Writes the seed corpus of every fuzz harness (tests/fuzz/corpus), one
// folder per harness under the folder given: small valid inputs of each kind
// the harness reads, made with the libraries and the project's own writers.
// Files named seed-N are written again; other files (inputs a long run
// found) stay.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <png.h>
#include <zip.h>

#include "host/PropertyList.h"
#include "support/Encodings.h"
#include "support/ImageFiles.h"
#include "support/PngEncode.h"
#include "text/FontFixtures.h"
#include "tools/gxz/GxzWriter.h"

namespace {

namespace fs = std::filesystem;
using gxtest::Bytes;
using host::PlistNode;

// Copies the characters only, with no terminating zero, so a seed holds exactly the bytes of the
// string.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Mostly used to put a harness's leading option bytes in front of a payload, as in concat({0, 1,
// 4, 4}, etc1Blocks).
Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Filler bytes from a linear congruential generator, so the same seed gives the same bytes on each
// run and the corpus stays reproducible. Each byte is bits 16 to 23 of the state: seed 1 steps to
// 0x41C67EA6, and the first byte is 0xC6. The uint32_t arithmetic wraps by design.
Bytes pattern(size_t size, uint32_t seed)
{
    Bytes out(size);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return out;
}

Bytes gxzOf(const Bytes& bytes)
{
    Bytes out;
    gxz::makeContainer(bytes.data(), bytes.size(), out, nullptr);
    return out;
}

Bytes plist(const PlistNode& root, host::PlistFormat format)
{
    std::string out;
    host::serializePropertyList(root, format, &out);
    return text(out);
}

// Keys and children are parallel lists: the key at index i names the child at index i, so the two
// must be appended together. Order is kept and duplicate keys are not checked, so a repeated name
// ends up in the node twice.
PlistNode dictionary(std::initializer_list<std::pair<const char*, PlistNode>> entries)
{
    PlistNode node = PlistNode::makeDictionary();
    for (const auto& entry : entries) {
        node.keys.emplace_back(entry.first);
        node.children.push_back(entry.second);
    }
    return node;
}

PlistNode string(const std::string& s) { return PlistNode::makeString(s); }
PlistNode integer(int64_t v) { return PlistNode::makeInteger(v); }
PlistNode real(double v) { return PlistNode::makeReal(v); }

// RGBA PNGs: a little picture, and one with nine-patch marks around a 6 x 6
// picture (black stretch marks on the top and left edges).
Bytes picturePng()
{
    Bytes pixels;
    // Each channel but blue follows the position: red runs 0, 60, 120, 180 across and green the
    // same way down, while alpha falls 255, 225, 195, 165. Swapped channels or a lost alpha
    // therefore change the picture.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {uint8_t(x * 60), uint8_t(y * 60), 128, uint8_t(255 - x * 30)});
    return gxtest::encodePng(4, 4, PNG_COLOR_TYPE_RGBA, pixels);
}

Bytes ninePatchPng()
{
    // Starts fully transparent, so the one-pixel border stays empty except for the marks set
    // below. Rows are 8 pixels of 4 bytes, which puts pixel (1, 1) at byte (1 * 8 + 1) * 4 = 36.
    Bytes pixels(8 * 8 * 4, 0);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x) {
            uint8_t* p = &pixels[(size_t(y) * 8 + size_t(x)) * 4];
            p[0] = 200;
            p[3] = 255;
        }
    // Only alpha is written, because the colour bytes are already zero and so black. For i = 3
    // that is byte 15 on the top edge and byte 99 on the left edge. The right and bottom edges get
    // no marks.
    for (int i = 3; i < 5; ++i) {
        pixels[(size_t(i) * 4) + 3] = 255;          // top edge, x = 3..4
        pixels[(size_t(i) * 8 * 4) + 3] = 255;      // left edge, y = 3..4
    }
    return gxtest::encodePng(8, 8, PNG_COLOR_TYPE_RGBA, pixels);
}

// minizip writes to a file here, so the archive is built at the given path, read back and removed.
// The folder of that path must already exist. Reading has to wait for zipClose, which writes the
// central directory that lists the entries.
Bytes zipArchive(const std::string& path)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    const Bytes first = text("the first entry, stored\n");
    const Bytes second = pattern(600, 7);
    // Method 0 stores the entry as it is, while the second entry is deflated and has a folder in
    // its name, so one archive covers both ways of reading an entry and a nested path.
    zipOpenNewFileInZip(zip, "a.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zip, first.data(), unsigned(first.size()));
    zipCloseFileInZip(zip);
    zipOpenNewFileInZip(zip, "dir/b.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, second.data(), unsigned(second.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    Bytes bytes = gxtest::readFile(path);
    fs::remove(path);
    return bytes;
}

// Sprite sheets of the four formats.
std::string sheetXml(const std::string& frames, int format)
{
    // The frames text is pasted in unescaped, so it must be well-formed key and dict pairs. The
    // format number in the metadata has to match the key style used in those frames.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer><key>size</key><string>{64,64}</string><key>textureFileName</key><string>sheet.png</string>"
           "</dict></dict></plist>\n";
}

std::vector<std::string> spriteSheets()
{
    // Each sheet describes its frames with different keys. Format 0 gives separate numbers, 1
    // packs them into brace strings, 2 adds rotation and a colour rectangle, and 3 renames the
    // keys and adds aliases. In format 3, d.png also carries a polygon: its four verticesUV points
    // are its vertices moved by the texture origin (32, 32), so 20 0 becomes 52 32, and the
    // triangles index those four points. e.9.png leaves the polygon out and has an empty alias
    // list. The rectangles stay within the 64 x 64 sheet.
    return {
        sheetXml("<key>a.png</key><dict><key>x</key><real>0</real><key>y</key><real>0</real><key>width</key><real>"
                 "16</real><key>height</key><real>16</real><key>offsetX</key><real>1</real><key>offsetY</key><real>"
                 "-1</real><key>originalWidth</key><real>18</real><key>originalHeight</key><real>18</real></dict>",
                 0),
        sheetXml("<key>b.png</key><dict><key>frame</key><string>{{16,0},{16,32}}</string><key>offset</key><string>"
                 "{0,2}</string><key>sourceSize</key><string>{16,36}</string></dict>",
                 1),
        sheetXml("<key>c.png</key><dict><key>frame</key><string>{{0,16},{24,16}}</string><key>offset</key><string>"
                 "{0,0}</string><key>rotated</key><true/><key>sourceColorRect</key><string>{{0,0},{16,24}}</string>"
                 "<key>sourceSize</key><string>{16,24}</string></dict>",
                 2),
        sheetXml("<key>d.png</key><dict><key>aliases</key><array><string>d-alias</string></array><key>"
                 "spriteOffset</key><string>{1,1}</string><key>spriteSize</key><string>{20,20}</string><key>"
                 "spriteSourceSize</key><string>{22,22}</string><key>textureRect</key><string>{{32,32},{20,20}}"
                 "</string><key>textureRotated</key><false/><key>anchor</key><string>{0.5,0.25}</string><key>"
                 "vertices</key><string>0 0 20 0 20 20 0 20</string><key>verticesUV</key><string>32 32 52 32 52 52 "
                 "32 52</string><key>triangles</key><string>0 1 2 0 2 3</string></dict>"
                 "<key>e.9.png</key><dict><key>aliases</key><array/><key>spriteOffset</key><string>{0,0}</string>"
                 "<key>spriteSize</key><string>{8,8}</string><key>spriteSourceSize</key><string>{8,8}</string>"
                 "<key>textureRect</key><string>{{0,48},{8,8}}</string><key>textureRotated</key><true/></dict>",
                 3),
    };
}

// Both emitter types get the same keys, gravity and radius settings alike, so only emitterType and
// configName differ. Some keys are left out on purpose of neither type, such as finishColorGreen,
// which makes the list a partial one.
PlistNode particleList(int emitterType, const PlistNode* texture)
{
    PlistNode list = dictionary({
        {"maxParticles", integer(40)},
        {"configName", string(emitterType == 0 ? "sparks" : "")},
        {"angle", real(90)},
        {"angleVariance", real(10)},
        {"duration", real(-1)},
        {"blendFuncSource", integer(770)},
        {"blendFuncDestination", integer(1)},
        {"startColorRed", real(0.25)},
        {"startColorGreen", real(0.5)},
        {"startColorBlue", real(0.75)},
        {"startColorAlpha", real(1)},
        {"finishColorRed", real(1)},
        {"finishColorAlpha", real(0.25)},
        {"startParticleSize", real(12)},
        {"finishParticleSize", real(-1)},
        {"sourcePositionx", real(160)},
        {"sourcePositiony", real(80)},
        {"sourcePositionVariancex", real(7)},
        {"rotationStart", real(15)},
        {"rotationEndVariance", real(6)},
        {"emitterType", integer(emitterType)},
        {"gravityx", real(1.5)},
        {"gravityy", real(-30)},
        {"speed", real(60)},
        {"speedVariance", real(8)},
        {"radialAcceleration", real(-2)},
        {"tangentialAcceleration", real(3)},
        {"rotationIsDir", PlistNode::makeBoolean(true)},
        {"maxRadius", real(100)},
        {"minRadius", real(-1)},
        {"rotatePerSecond", real(45)},
        {"particleLifespan", real(2)},
        {"particleLifespanVariance", real(0.5)},
        {"yCoordFlipped", integer(1)},
    });
    // A null texture leaves the key out altogether instead of adding an empty value. The node is
    // copied, so the caller's texture need only live for the call.
    if (texture != nullptr) {
        list.keys.emplace_back("textureImageData");
        list.children.push_back(*texture);
    }
    return list;
}

PlistNode strings(std::initializer_list<const char*> texts)
{
    PlistNode node = PlistNode::makeArray();
    // The loop variable hides the text() function above, so string(text) receives the C string.
    for (const char* text : texts)
        node.children.push_back(string(text));
    return node;
}

// Lesson step data: one step per animation, each with its tap location,
// width, audio, tip and combined images.
PlistNode lesson(const std::vector<PlistNode>& animations)
{
    PlistNode locations = PlistNode::makeArray(), widths = PlistNode::makeArray(), audio = PlistNode::makeArray(),
              tips = PlistNode::makeArray(), list = PlistNode::makeArray(), combine = PlistNode::makeArray();
    // Each pass appends exactly one child to each of the six arrays, which keeps them parallel:
    // index i describes the same step in all of them. Four animations give four locations entries,
    // each itself a list of two points. A new per-step array needs its append here too.
    for (const PlistNode& animation : animations) {
        locations.children.push_back(strings({"{100,200}", "{300,400}"}));
        widths.children.push_back(integer(20));
        audio.children.push_back(integer(3));
        tips.children.push_back(string("tip||a,b"));
        list.children.push_back(animation);
        combine.children.push_back(dictionary({{"backImage", string("0")}, {"frontImage", string("0")}}));
    }
    return dictionary({{"location", locations},
                       {"width", widths},
                       {"audio", audio},
                       {"tip", tips},
                       {"animation", list},
                       {"hasCombine", combine}});
}

// Adds the kind and a count of 1 after the given keys. Since dictionary() does not merge
// duplicates, callers must not pass aniType or count themselves; the frame and image numbers below
// use imgCount and imageCount.
PlistNode animation(const char* kind, std::initializer_list<std::pair<const char*, PlistNode>> keys)
{
    PlistNode node = dictionary(keys);
    node.keys.emplace_back("aniType");
    node.children.push_back(string(kind));
    node.keys.emplace_back("count");
    node.children.push_back(integer(1));
    return node;
}

std::vector<PlistNode> lessons()
{
    const PlistNode yes = PlistNode::makeBoolean(true);
    // Two lessons of four steps cover eight animation kinds, each once. The image and audio names
    // are only strings, as no such files are written. In moveSequence the images, start points and
    // end points are parallel lists of two, and they should stay equally long when edited.
    return {
        lesson({animation("frame", {{"imgPrefix", string("a")}, {"imgCount", integer(3)}, {"repeatTime", integer(1)},
                                    {"showWhenDone", yes}, {"position", string("{1,2}")}}),
                animation("rotate", {{"image", string("b.png")}, {"angle", integer(30)}}),
                animation("fadeIn", {{"image", string("b.png")}, {"moveFrom", string("{0,9}")}}),
                animation("playAudio", {{"audioName", string("a.mp3")}})}),
        lesson({animation("moveSequence", {{"aniImages", strings({"b.png", "c.png"})},
                                           {"aniFromLocations", strings({"{0,0}", "{1,1}"})},
                                           {"aniToLocations", strings({"{5,0}", "{6,1}"})},
                                           {"aniInterval", real(0.5)}}),
                animation("moniqi", {{"moniqi", string("device.png")}, {"moniqiScreen", string("app.png")},
                                     {"afterLauch", yes}, {"animationType", integer(4)}, {"imagePrefix", string("a")},
                                     {"imageCount", integer(2)}, {"repeatTime", integer(1)}}),
                animation("slideAndCursor", {{"toPercents", string("0,5,0.3")}, {"hasFadeIn", yes},
                                             {"image", string("b.png")}, {"colors", string("1,2,3")}}),
                animation("progressBar", {{"barName", string("bar.png")}, {"barTime", integer(1)}})}),
    };
}

// Numbers the seeds of each harness separately, in the order they are added. Inserting an add()
// call in the middle therefore renames the later seeds of that harness, so new seeds are best
// added last.
class Corpus {
public:
    explicit Corpus(fs::path root) : _root(std::move(root)) {}

    void add(const std::string& harness, const Bytes& bytes)
    {
        const fs::path folder = _root / harness;
        fs::create_directories(folder);
        // A harness seen for the first time starts at 0 in the map, so its first file is seed-1.
        // Mode "wb" replaces the content of an earlier run, but a higher-numbered seed left from a
        // longer run is not deleted.
        const fs::path path = folder / ("seed-" + std::to_string(++_count[harness]));
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    // Lets string literals and text writers share the numbering of the byte version, since both
    // end in the same counter.
    void add(const std::string& harness, const std::string& s) { add(harness, text(s)); }

private:
    fs::path _root;
    std::map<std::string, int> _count;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    Corpus corpus(root);

    const Bytes png = picturePng();
    // 4 x 4 pixels of three bytes, 48 bytes in all, each 90 and so a uniform grey. The JPEG, TIFF
    // and WebP seeds all encode this buffer.
    const Bytes rgb(4 * 4 * 3, 90);

    // Property lists: every kind of value, as XML and binary.
    PlistNode array = PlistNode::makeArray();
    // The string holds < and &, which XML has to escape, so the XML seed contains entities while
    // the binary one does not.
    array.children = {integer(-3), real(2.5), string("x < y & z"), PlistNode::makeBoolean(false)};
    // The name is UTF-8 beyond ASCII. The data value starts with a zero byte, so its length is
    // passed explicitly; measured as a C string it would be empty. The inner entries nest the
    // array three dictionaries below the root's own level of keys.
    const PlistNode tree = dictionary({{"name", string("caf\xC3\xA9")},
                                       {"count", integer(42)},
                                       {"data", PlistNode::makeData("\x00\x01\x02", 3)},
                                       {"list", array},
                                       {"inner", dictionary({{"deep", dictionary({{"deeper", array}})}})}});
    corpus.add("plist", plist(tree, host::PlistFormat::Xml));
    corpus.add("plist", plist(tree, host::PlistFormat::Binary));
    // A valid list whose root is an array, not a dictionary.
    corpus.add("plist", plist(array, host::PlistFormat::Xml));

    // Compressed buffers.
    const Bytes body = concat(text("a repeated line\na repeated line\n"), pattern(200, 3));
    // The same 232 bytes go into three wrappers. Their first 32 are a line written twice, which
    // gives the compressors a match to find, and the other 200 are filler that hardly compresses.
    corpus.add("compressed", gxzOf(body));
    corpus.add("compressed", gxtest::zlibOf(body));
    corpus.add("compressed", gxtest::gzipOf(body));

    corpus.add("base64", gxtest::base64Of(body));
    // Line break, space and tab fall inside the encoded text, and the padding is one sign here and
    // two in the next seed.
    corpus.add("base64", "aGVs\nbG8g d29y\tbGQ=");
    corpus.add("base64", "YQ==");

    // The scratch archive sits directly in the root folder, which the add() calls above have
    // already created; moved to the top of main, this could find no folder to write into.
    corpus.add("zip", zipArchive((root / "archive.zip").string()));

    // Images: each container, as kept for the GPU (first byte 1) and decoded
    // in software (0).
    const Bytes etc1Blocks = {0x8F, 0x40, 0x2A, 0x1C, 0xF0, 0xF0, 0xFF, 0x00};
    // One 8-byte block covers 4 x 4 pixels, so a single block fills each of the 4 x 4
    // block-compressed images below.
    const Bytes dxt1Block = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
    const std::vector<Bytes> images = {
        png,
        gxtest::encodeJpeg(4, 4, false, rgb),
        gxtest::encodeTiff(4, 4, 3, rgb),
        gxtest::encodeWebpLossless(4, 4, false, rgb),
        gxtest::pvrV2(4, 4, 0x12, pattern(64, 1)),
        gxtest::pvrV3(gxtest::kV3Rgba8888, 4, 4, 1, pattern(64, 2)),
        gxtest::pvrV3(6, 4, 4, 1, etc1Blocks),
        gxtest::pkm(4, 4, 4, 4, etc1Blocks),
        gxtest::dds(4, 4, 1, "DXT1", dxt1Block),
        gxtest::ktx(gxtest::kAtcRgb, 4, 4, 1, {}, {dxt1Block}),
        gxtest::tgaFile(2, 2, 2, 24, pattern(12, 4)),
        gxzOf(png),
        gxtest::gzipOf(png),
    };
    // Each image gives two seeds that differ only in the leading byte. The 13 images make 26
    // files, odd numbers starting with 0 and even numbers with 3.
    for (const Bytes& image : images) {
        corpus.add("image", concat({0}, image));
        corpus.add("image", concat({3}, image));
    }
    // The payload must match the dimensions: 2 x 2 pixels of 32 bits take 16 bytes, and 3 x 1
    // pixels of 8 bits take 3.
    corpus.add("tga", gxtest::tgaFile(2, 2, 2, 32, pattern(16, 5)));
    corpus.add("tga", gxtest::tgaFile(3, 3, 1, 8, pattern(3, 6)));
    // Four payload bytes stand for 4 x 1 pixels of 24 bits, which would take twelve unpacked: a
    // packet byte and one colour.
    corpus.add("tga", gxtest::tgaFile(10, 4, 1, 24, {0x83, 10, 20, 30}));

    // Block decoders: kind, option, width, height, then blocks.
    corpus.add("blocks", concat({0, 1, 4, 4}, etc1Blocks));
    // Payload sizes follow from the dimensions: 8 bytes over 16 pixels is 4 bits a pixel, 16 bytes
    // is 8 bits, and the last seed's 32 bytes over 64 pixels is 4 bits again. Change them
    // together.
    corpus.add("blocks", concat({1, 0, 4, 4}, dxt1Block));
    corpus.add("blocks", concat({1, 2, 4, 4}, pattern(16, 8)));
    corpus.add("blocks", concat({2, 1, 4, 4}, pattern(16, 9)));
    corpus.add("blocks", concat({3, 1, 8, 8}, pattern(32, 10)));

    for (const std::string& sheet : spriteSheets())
        corpus.add("spritesheet", sheet);

    // The picture is compressed first and then written as base64 text, because it travels inside a
    // property list string. A reader has to undo the two in the opposite order.
    const PlistNode embedded = string(gxtest::base64Of(gxtest::gzipOf(png)));
    corpus.add("particles", plist(particleList(0, &embedded), host::PlistFormat::Xml));
    corpus.add("particles", plist(particleList(1, &embedded), host::PlistFormat::Xml));

    // Five option bytes come before the picture. The pair in the middle is 8, 8 in the first seed,
    // equal to the whole image, and 6, 6 in the second, equal to the picture inside the marks.
    corpus.add("ninepatch", concat({0, 0, 8, 8, 0}, ninePatchPng()));
    corpus.add("ninepatch", concat({1, 1, 6, 6, 1}, ninePatchPng()));

    corpus.add("fnt", gxtest::bitmapFontText());
    corpus.add("fnt", gxtest::bitmapFontBinary());

    // Two lessons in two formats give four seeds, with the XML and binary form of a lesson next to
    // each other.
    for (const PlistNode& data : lessons()) {
        corpus.add("stepdata", plist(data, host::PlistFormat::Xml));
        corpus.add("stepdata", plist(data, host::PlistFormat::Binary));
    }

    // Each console seed is a session of several commands, one per line, so state left by one
    // command reaches the next. The exit command comes last in its seed because anything after it
    // might not be read.
    corpus.add("console", "help\nversion\nallocator\nconfig\ndebugmsg\ndebugmsg on\ndebugmsg off\n");
    corpus.add("console", "director pause\ndirector resume\ndirector stop\ndirector start\ndirector -h\n");
    corpus.add("console", "touch tap 10 20\ntouch swipe 1 2 300 400\ntouch help\n");
    corpus.add("console", "fps\nfps on\nfps off\nprojection\nprojection 2d\nprojection 3d\n");
    corpus.add("console", "resolution\nresolution 480 320 2\nscenegraph\ntexture\ntexture flush\n");
    corpus.add("console", "fileutils\nfileutils flush\nupload note.txt aGVsbG8gd29ybGQ=\nexit\n");
    return 0;
}
