// Sprite frames and the sprite-sheet cache: sheets of formats 0 to 3 made by
// the sheet packer or written by hand, their failure cases, and the
// loaded-sheet bookkeeping.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/SheetFixture.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace sprite_frame_cache_test {

using gx::Color4B;
using gx::Rect;
using gx::Size;
using gx::SpriteFrame;
using gx::SpriteFrameCache;
using gx::Texture2D;
using gx::Vec2;
using gxtest::LogCapture;

// All three are opaque. With alpha 255, premultiplied and straight colours have the same bytes, so
// one value serves for both kinds of texture.
const Color4B RED(255, 0, 0, 255);
const Color4B GREEN(0, 255, 0, 255);
const Color4B BLUE(0, 0, 255, 255);

// Gives one dictionary entry. The value must already be an XML element, as made by str, real or
// integer below. Entries are joined with + to form a dictionary body. The name goes in unescaped,
// so one holding "<" or "&" would break the XML.
std::string key(const std::string& k, const std::string& value)
{
    return "<key>" + k + "</key>" + value + "\n";
}
std::string str(const std::string& s)
{
    return "<string>" + s + "</string>";
}
// Six significant digits are enough for the values used, so 1.5f gives "<real>1.5</real>". The
// tags take 13 characters and a finite float printed with %g at most 12, which leaves room in the
// 32 bytes.
std::string real(float v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "<real>%g</real>", static_cast<double>(v));
    return b;
}
std::string integer(int v)
{
    return "<integer>" + std::to_string(v) + "</integer>";
}
// Gives the body of a "metadata" dictionary without closing it, so a test can append more entries.
// The size is the one by which mesh texture coordinates are divided. Its default matches the
// texture that textureFile makes.
std::string metadata(int format, const std::string& size = "{64,64}")
{
    return key("format", integer(format)) + key("size", str(size));
}

// The checks are not fatal, so one call reports every side that differs. Failures point at these
// lines and not at the caller, which is why callers in loops set a SCOPED_TRACE first.
void expectRect(const Rect& actual, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

// Fixture for tests that load a sheet and look its frames up by name. The cache stays the same
// through a whole test, so a test that loops over cases gives each case its own paths, and its own
// frame names or a removal at the end. Otherwise a frame or a loaded sheet left by one case would
// answer for the next.
class SpriteFrameCacheTest : public gxtest::SpriteSceneTest {
protected:
    void SetUp() override
    {
        SpriteSceneTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the set-up would go on with a director or scene that was never made.
        if (HasFatalFailure())
            return;
        cache = SpriteFrameCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }

    // A 64 x 64 texture file for hand-written sheets; returns its path.
    std::string textureFile(const std::string& base = "tex")
    {
        // The packer may neither cut nor space the picture. The tests' bounds, such as 60 + 4 =
        // 64, rely on a texture of exactly 64 x 64.
        sheetpack::Options options;
        options.trim = false;
        options.padding = 0;
        // Packing also writes a property list beside the texture, which is left unused. Tests pass
        // the returned path together with a list of their own.
        return packSheet(base, {gxtest::picture("all.png", 64, 64, RED)}, options) + ".pvr.gxz";
    }

    // Not owned. SpriteSceneTest::TearDown destroys the instance, so the pointer holds only until
    // then and the next test fetches a new one.
    SpriteFrameCache* cache = nullptr;
};

// --- Packed sheets ------------------------------------------------------------------

struct PackCase {
    // Property-list format. The cache reads 0 to 3, but the packer is used here for 2 and 3 only
    // and refuses 1.
    int format;
    int pvrVersion;
    sheetpack::PixelFormat pixelFormat;
};

// The same pictures and options are packed twice, once in memory for the expected layout and once
// to files for the cache to load. The comparison therefore needs the packer to give the same
// layout for the same input.
TEST_F(SpriteFrameCacheTest, PackedSheetsLoadEveryFrameInEveryFormatAndContainer)
{
    // Format 3 runs with both containers and both pixel formats. Format 2 runs once with each
    // container, so not every combination is covered.
    const PackCase cases[] = {
        {3, 3, sheetpack::PixelFormat::RGBA8888}, {3, 3, sheetpack::PixelFormat::RGBA4444},
        {3, 2, sheetpack::PixelFormat::RGBA8888}, {3, 2, sheetpack::PixelFormat::RGBA4444},
        {2, 3, sheetpack::PixelFormat::RGBA8888}, {2, 2, sheetpack::PixelFormat::RGBA4444},
    };
    int n = 0;
    for (const PackCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", PVR v" + std::to_string(c.pvrVersion) +
                     (c.pixelFormat == sheetpack::PixelFormat::RGBA4444 ? ", RGBA4444" : ", RGBA8888"));
        // The first frame loaded under a name stays, and the cache is shared by all the cases.
        // Without a prefix of its own, each later case would be checked against the frames of the
        // first.
        const std::string prefix = "s" + std::to_string(n++) + "_";
        std::vector<sheetpack::Picture> pictures = {
            gxtest::picture(prefix + "plain.png", 12, 8, RED),
            gxtest::picture(prefix + "trimmed.png", 20, 16, GREEN, 3),
            gxtest::picture(prefix + "big.png", 30, 30, BLUE),
        };
        // Trim one side more than the other so that the offset is not zero.
        for (int y = 0; y < 16; ++y)
            for (int x = 3; x < 8; ++x)
                gxtest::setPixel(pictures[1], x, y, Color4B(0, 0, 0, 0));
        // These options go to both pack and packSheet. An option given to only one of them would
        // make the expected and the written layouts differ.
        sheetpack::Options options;
        options.format = c.format;
        options.pvrVersion = c.pvrVersion;
        options.pixelFormat = c.pixelFormat;
        sheetpack::Sheet expected;
        ASSERT_TRUE(sheetpack::pack(pictures, options, expected));
        const std::string base = packSheet(prefix + "sheet", pictures, options);

        // A sheet's metadata can name a pixel format for its own load, and the default is global
        // state. It is noted here so that a load which left it changed would show.
        const auto defaultFormat = Texture2D::getDefaultAlphaPixelFormat();
        cache->addSpriteFramesWithFile(base + ".pv.plist", base + ".pvr.gxz");
        EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), defaultFormat);

        for (const sheetpack::Frame& f : expected.frames) {
            SCOPED_TRACE(f.name);
            SpriteFrame* frame = cache->getSpriteFrameByName(f.name);
            ASSERT_NE(frame, nullptr);
            // The packer's numbers are compared as pixels, with the size as it was before any
            // turning.
            expectRect(frame->getRectInPixels(), f.x, f.y, f.width, f.height);
            EXPECT_FALSE(frame->isRotated());
            EXPECT_FLOAT_EQ(frame->getOffsetInPixels().x, f.offsetX);
            EXPECT_FLOAT_EQ(frame->getOffsetInPixels().y, f.offsetY);
            EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, f.sourceWidth);
            EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, f.sourceHeight);
            EXPECT_FALSE(frame->hasPolygonInfo());
            EXPECT_FALSE(frame->hasAnchorPoint());
            Texture2D* texture = frame->getTexture();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getPixelsWide(), expected.width);
            EXPECT_EQ(texture->getPixelsHigh(), expected.height);
            EXPECT_EQ(texture->getPixelFormat(), c.pixelFormat == sheetpack::PixelFormat::RGBA4444
                                                     ? Texture2D::PixelFormat::RGBA4444
                                                     : Texture2D::PixelFormat::RGBA8888);
            // Version 3 containers carry premultiplied colours and say so.
            EXPECT_EQ(texture->hasPremultipliedAlpha(), c.pvrVersion == 3);
        }
        // The trimmed picture: 5 columns cut on the left, 3 on the right,
        // 3 rows top and bottom.
        SpriteFrame* trimmed = cache->getSpriteFrameByName(prefix + "trimmed.png");
        // Clearing columns 3 to 7 leaves columns 8 to 16 and rows 3 to 12 opaque, hence 9 x 10.
        ASSERT_NE(trimmed, nullptr);
        EXPECT_FLOAT_EQ(trimmed->getRectInPixels().size.width, 9.0f);
        EXPECT_FLOAT_EQ(trimmed->getRectInPixels().size.height, 10.0f);
        // The offset runs from the centre of the source picture to the centre of what is left.
        // Horizontally that is (8 + 17) / 2 - 20 / 2 = 2.5. The rows are cut evenly, so the
        // vertical offset is 0.
        EXPECT_FLOAT_EQ(trimmed->getOffsetInPixels().x, 2.5f);
        EXPECT_FLOAT_EQ(trimmed->getOffsetInPixels().y, 0.0f);
    }
}

TEST_F(SpriteFrameCacheTest, PixelFormatOfTheMetadataAppliesToThatSheetOnly)
{
    const std::string png = dir + "/sheet.png";
    // A PNG is used because its pixels are converted on loading, so the chosen format shows in the
    // texture. The packed containers of the test above are written in a pixel format of their own.
    ASSERT_TRUE(gxtest::writePng(png, gxtest::picture("x", 8, 8, RED)));
    const std::string frames = key("a.png", "<dict>" + key("frame", str("{{0,0},{8,8}}")) +
                                                 key("offset", str("{0,0}")) + key("sourceSize", str("{8,8}")) +
                                                 "</dict>");
    gxtest::writeText(dir + "/sheet.plist",
                      gxtest::sheetPlist(frames, metadata(1, "{8,8}") + key("pixelFormat", str("RGBA4444"))));

    // The default differs both from the sheet's RGBA4444 and from AUTO. A load that ignored the
    // metadata, or reset the default to AUTO instead of restoring it, would be noticed.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB565);
    cache->addSpriteFramesWithFile(dir + "/sheet.plist", png);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGB565);
    // The default outlives the test. It is put back before the next ASSERT, which could leave the
    // function early and pass RGB565 on to later tests.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::AUTO);

    SpriteFrame* frame = cache->getSpriteFrameByName("a.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
}

// --- Hand-written sheets of every format ---------------------------------------------

TEST_F(SpriteFrameCacheTest, FramesOfEachFormatReadTheirKeys)
{
    // One 64 x 64 texture serves all the cases, so each expected rectangle has to lie inside it,
    // or the frame would be skipped.
    const std::string texture = textureFile();
    struct Case {
        int format;
        std::string frame;
        Rect rect;
        // What the frame should report, which is not always what the key says: the format 1 case
        // sets "rotated" to true and expects false.
        bool rotated;
        Vec2 offset;
        Size source;
    };
    // Two cases hold odd numbers on purpose. Format 0 gives an original width of -40 and expects
    // 40, as the sign is dropped. Format 3 gives a "textureRect" of 99 x 99, which would not fit
    // the texture if its size were used.
    const Case cases[] = {
        {0,
         "<dict>" + key("x", real(1)) + key("y", real(2)) + key("width", real(10)) + key("height", real(12)) +
             key("offsetX", real(1.5f)) + key("offsetY", real(-2)) + key("originalWidth", integer(-40)) +
             key("originalHeight", integer(30)) + "</dict>",
         Rect(1, 2, 10, 12), false, Vec2(1.5f, -2), Size(40, 30)},
        {1,
         "<dict>" + key("frame", str("{{3,4},{20,10}}")) + key("offset", str("{-1,2}")) +
             key("sourceSize", str("{24,14}")) + key("rotated", "<true/>") + "</dict>",
         // Format 1 has no rotation: the key is not read.
         Rect(3, 4, 20, 10), false, Vec2(-1, 2), Size(24, 14)},
        {2,
         "<dict>" + key("frame", str("{{2,4},{30,20}}")) + key("offset", str("{0,0}")) +
             key("sourceSize", str("{30,20}")) + key("rotated", "<true/>") + "</dict>",
         Rect(2, 4, 30, 20), true, Vec2(0, 0), Size(30, 20)},
        {3,
         "<dict>" + key("spriteSize", str("{8,6}")) + key("spriteOffset", str("{1,-1}")) +
             key("spriteSourceSize", str("{10,10}")) + key("textureRect", str("{{5,7},{99,99}}")) +
             key("textureRotated", "<false/>") + "</dict>",
         // The size comes from "spriteSize", the origin from "textureRect".
         Rect(5, 7, 8, 6), false, Vec2(1, -1), Size(10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        const std::string name = "f" + std::to_string(c.format) + ".png";
        // Each case needs a path of its own, because a path recorded as loaded is not read again.
        const std::string plist = dir + "/format" + std::to_string(c.format) + ".plist";
        gxtest::writeText(plist, gxtest::sheetPlist(key(name, c.frame), metadata(c.format)));
        cache->addSpriteFramesWithFile(plist, texture);
        SpriteFrame* frame = cache->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        expectRect(frame->getRectInPixels(), c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
        // The content scale factor is 1: points equal pixels.
        expectRect(frame->getRect(), c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
        // Rotation shows in the flag alone. The turned frame of format 2 still reports its
        // rectangle as 30 x 20, not 20 x 30.
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.source));
        EXPECT_FALSE(frame->hasPolygonInfo());
    }
}

TEST_F(SpriteFrameCacheTest, FirstFrameLoadedUnderANameStays)
{
    const std::string texture = textureFile();
    // Both sheets describe "dup.png" and differ only in x, 1 in the first and 9 in the second, so
    // the origin tells which one was kept.
    auto frameAt = [](int x) {
        return key("dup.png", "<dict>" + key("frame", "<string>{{" + std::to_string(x) + ",0},{4,4}}</string>") +
                                  key("offset", str("{0,0}")) + key("sourceSize", str("{4,4}")) + "</dict>");
    };
    gxtest::writeText(dir + "/one.plist", gxtest::sheetPlist(frameAt(1), metadata(1)));
    gxtest::writeText(dir + "/two.plist", gxtest::sheetPlist(frameAt(9), metadata(1)));
    cache->addSpriteFramesWithFile(dir + "/one.plist", texture);
    SpriteFrame* first = cache->getSpriteFrameByName("dup.png");
    cache->addSpriteFramesWithFile(dir + "/two.plist", texture);
    EXPECT_EQ(cache->getSpriteFrameByName("dup.png"), first);
    // Equal pointers would not reveal a frame overwritten in place. An x of 1 and not 9 shows that
    // its contents stayed too.
    EXPECT_FLOAT_EQ(first->getRectInPixels().origin.x, 1.0f);
}

// --- Format 3: aliases, anchors and meshes -------------------------------------------

TEST_F(SpriteFrameCacheTest, Format3AliasesAnchorAndMesh)
{
    const std::string texture = textureFile();
    // A frame with none of the optional keys. It stands in the same sheet as the meshed one to
    // show that a mesh or an anchor does not spread to its neighbours.
    const std::string plain = "<dict>" + key("spriteSize", str("{4,4}")) + key("spriteOffset", str("{0,0}")) +
                              key("spriteSourceSize", str("{4,4}")) + key("textureRect", str("{{0,0},{4,4}}")) +
                              key("textureRotated", "<false/>") + "</dict>";
    // A triangle over a 20 x 10 picture; "triangles" has two spaces in a
    // row, which read as a 0 between them.
    const std::string meshed = "<dict>" + key("spriteSize", str("{20,10}")) + key("spriteOffset", str("{0,0}")) +
                               key("spriteSourceSize", str("{20,10}")) + key("textureRect", str("{{8,8},{20,10}}")) +
                               key("textureRotated", "<false/>") +
                               key("aliases", "<array>" + str("hero") + str("player") + "</array>") +
                               key("anchor", str("{0.25,0.75}")) + key("vertices", str("0 0 20 0 0 10")) +
                               key("verticesUV", str("8 8 28 8 8 18")) + key("triangles", str("1  2")) + "</dict>";
    // The metadata says 64 x 32 although the texture is 64 x 64. The difference shows which size
    // the mesh's texture coordinates are divided by.
    gxtest::writeText(dir + "/s.plist", gxtest::sheetPlist(key("plain.png", plain) + key("mesh.png", meshed),
                                                           metadata(3, "{64,32}")));
    cache->addSpriteFramesWithFile(dir + "/s.plist", texture);

    SpriteFrame* mesh = cache->getSpriteFrameByName("mesh.png");
    ASSERT_NE(mesh, nullptr);
    // An alias leads to the same frame object, not to a copy, so a change made through one name is
    // seen through the others.
    EXPECT_EQ(cache->getSpriteFrameByName("hero"), mesh);
    EXPECT_EQ(cache->getSpriteFrameByName("player"), mesh);
    ASSERT_TRUE(mesh->hasAnchorPoint());
    EXPECT_TRUE(mesh->getAnchorPoint().equals(Vec2(0.25f, 0.75f)));

    ASSERT_TRUE(mesh->hasPolygonInfo());
    const gx::PolygonInfo& info = mesh->getPolygonInfo();
    // Fatal, because the checks below index the arrays, and with fewer entries they would read
    // past the end.
    ASSERT_EQ(info.triangles.vertCount, 3);
    ASSERT_EQ(info.triangles.indexCount, 3);
    EXPECT_EQ(info.triangles.indices[0], 1);
    EXPECT_EQ(info.triangles.indices[1], 0);
    EXPECT_EQ(info.triangles.indices[2], 2);
    // y is measured down from the top of the untrimmed picture.
    EXPECT_EQ(info.triangles.verts[0].vertices, gx::Vec3(0, 10, 0));
    // The picture is 10 high, so a y of 0 in the list becomes 10 - 0 = 10 and a y of 10 becomes 0.
    // The x values stay as they are.
    EXPECT_EQ(info.triangles.verts[1].vertices, gx::Vec3(20, 10, 0));
    EXPECT_EQ(info.triangles.verts[2].vertices, gx::Vec3(0, 0, 0));
    // "verticesUV" is in texture pixels: x 28 over the metadata width 64 gives u. In the next line
    // y 18 over the metadata height 32 gives 0.5625, where the real texture height would give
    // 0.28125.
    EXPECT_FLOAT_EQ(info.triangles.verts[1].texCoords.u, 28.0f / 64.0f);
    EXPECT_FLOAT_EQ(info.triangles.verts[2].texCoords.v, 18.0f / 32.0f);
    EXPECT_EQ(info.triangles.verts[0].colors, Color4B(255, 255, 255, 255));
    expectRect(info.rect, 0, 0, 20, 10);

    SpriteFrame* plainFrame = cache->getSpriteFrameByName("plain.png");
    ASSERT_NE(plainFrame, nullptr);
    EXPECT_FALSE(plainFrame->hasPolygonInfo());
    EXPECT_FALSE(plainFrame->hasAnchorPoint());

    // A sprite of the meshed frame draws the mesh.
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("hero");
    // Creating the sprite by alias also shows that the sprite's own lookup follows aliases, and
    // that mesh and anchor pass from the frame to the sprite.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getRenderMode(), gx::Sprite::RenderMode::POLYGON);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.25f, 0.75f)));

    // Removing the frame leaves the alias naming nothing.
    cache->removeSpriteFrameByName("mesh.png");
    EXPECT_EQ(cache->getSpriteFrameByName("hero"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("mesh.png"), nullptr);
    // The sprite still holds its frame and its own copy of the mesh.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);
}

TEST_F(SpriteFrameCacheTest, BadMeshDataIsDroppedAndTheFrameKept)
{
    const std::string texture = textureFile();
    struct Case {
        const char* what;
        const char* vertices;
        const char* uvs;
        const char* triangles;
        // Texture size written to the metadata. Texture coordinates are divided by it, so a mesh
        // cannot be used when it is zero.
        const char* size;
    };
    // Each row breaks one rule and is otherwise a valid triangle. In the odd vertex list the uv
    // list is equally short, so that unequal lengths cannot be the reason for the refusal. With
    // three vertices the valid indices are 0 to 2, so 3 is the first one too high.
    const Case cases[] = {
        {"uv list shorter than the vertex list", "0 0 4 0 0 4", "0 0 4 0", "0 1 2", "{64,64}"},
        {"odd vertex list", "0 0 4 0 0", "0 0 4 0 0", "0 1 2", "{64,64}"},
        {"index past the vertices", "0 0 4 0 0 4", "0 0 4 0 0 4", "0 1 3", "{64,64}"},
        {"negative index", "0 0 4 0 0 4", "0 0 4 0 0 4", "0 1 -1", "{64,64}"},
        {"no triangles", "0 0 4 0 0 4", "0 0 4 0 0 4", "", "{64,64}"},
        {"index count not a multiple of 3", "0 0 4 0 0 4", "0 0 4 0 0 4", "0 1 2 0", "{64,64}"},
        {"not a number", "0 0 4 x 0 4", "0 0 4 0 0 4", "0 1 2", "{64,64}"},
        {"number too large", "0 0 99999999999999999999 0 0 4", "0 0 4 0 0 4", "0 1 2", "{64,64}"},
        {"no texture size", "0 0 4 0 0 4", "0 0 4 0 0 4", "0 1 2", "{0,0}"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "m" + std::to_string(n) + ".png";
        const std::string plist = dir + "/m" + std::to_string(n++) + ".plist";
        const std::string frame = "<dict>" + key("spriteSize", str("{4,4}")) + key("spriteOffset", str("{0,0}")) +
                                  key("spriteSourceSize", str("{4,4}")) + key("textureRect", str("{{0,0},{4,4}}")) +
                                  key("textureRotated", "<false/>") + key("vertices", str(c.vertices)) +
                                  key("verticesUV", str(c.uvs)) + key("triangles", str(c.triangles)) + "</dict>";
        gxtest::writeText(plist, gxtest::sheetPlist(key(name, frame), metadata(3, c.size)));
        // A new capture for each case, so that a message logged for an earlier row cannot satisfy
        // the check for this one.
        LogCapture logs;
        cache->addSpriteFramesWithFile(plist, texture);
        SpriteFrame* loaded = cache->getSpriteFrameByName(name);
        // Bad mesh data costs the frame only its mesh. It still loads and can be drawn as a plain
        // rectangle.
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(loaded->hasPolygonInfo());
        EXPECT_TRUE(logs.contains("keeps no mesh"));
    }
}

// --- Sheets that cannot be read ------------------------------------------------------

TEST_F(SpriteFrameCacheTest, UnreadableSheetsAddNothingLogWhyAndAreReadOnceRepaired)
{
    const std::string goodTexture = textureFile("good");
    const std::string frames =
        key("ok.png", "<dict>" + key("frame", str("{{0,0},{4,4}}")) + key("offset", str("{0,0}")) +
                          key("sourceSize", str("{4,4}")) + "</dict>");
    const std::string goodPlist = gxtest::sheetPlist(frames, metadata(1));
    // The compressed texture is held as a string read in binary mode, so it can be cut short for
    // one case and written back whole for the repair.
    const std::string gxz = gxtest::readText(goodTexture);

    struct Case {
        const char* what;
        std::string plist;    // empty: no file
        std::string texture;  // contents of the texture file; empty: no file
        // Part of the single log line expected. It tells apart failures in the file, the property
        // list, the sheet's contents and the image.
        const char* log;
    };
    // Each row spoils either the sheet or the texture and leaves the other good, so the expected
    // message can come from one cause only.
    const Case cases[] = {
        {"missing sheet", "", gxz, "FileUtils: cannot open"},
        {"truncated sheet", goodPlist.substr(0, goodPlist.size() / 2), gxz, "FileUtils: cannot read the property list"},
        {"not a property list", "frames = {}", gxz, "FileUtils: cannot read the property list"},
        {"no frames",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>metadata</key><dict>" + metadata(1) +
             "</dict></dict></plist>",
         gxz, "no \"frames\" dictionary"},
        {"frames not a dictionary",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><string>x</string></dict></plist>", gxz,
         "no \"frames\" dictionary"},
        {"unknown format", gxtest::sheetPlist(frames, metadata(7)), gxz, "format 7"},
        {"negative format", gxtest::sheetPlist(frames, metadata(-1)), gxz, "format -1"},
        {"missing texture", goodPlist, "", "FileUtils: cannot open"},
        {"truncated texture", goodPlist, gxz.substr(0, gxz.size() / 2), "Image: cannot decode"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names use the same number, and it is raised only after the second. New paths for
        // each case keep the loads of earlier cases from counting as loads of this one.
        const std::string plist = dir + "/bad" + std::to_string(n) + ".plist";
        const std::string texture = dir + "/bad" + std::to_string(n++) + ".pvr.gxz";
        if (!c.plist.empty())
            gxtest::writeText(plist, c.plist);
        if (!c.texture.empty())
            gxtest::writeText(texture, c.texture);
        {
            // The capture ends with this block, before the repaired sheet is loaded, so it covers
            // the failed load alone.
            LogCapture logs;
            cache->addSpriteFramesWithFile(plist, texture);
            EXPECT_EQ(cache->getSpriteFrameByName("ok.png"), nullptr);
            EXPECT_TRUE(logs.contains(c.log));
            // The count is taken after the lookup of "ok.png" as well, so looking up a frame that
            // is missing must not log anything either.
            EXPECT_EQ(logs.count(), 1u) << "said once";
        }
        // Not recorded as loaded: the repaired sheet is read by the next
        // load.
        gxtest::writeText(plist, goodPlist);
        // The repair goes to the same two paths. The load below can succeed only if neither the
        // sheet nor the texture was remembered as failed.
        gxtest::writeText(texture, gxz);
        cache->addSpriteFramesWithFile(plist, texture);
        EXPECT_NE(cache->getSpriteFrameByName("ok.png"), nullptr);
        // Every case uses the name "ok.png". If the frame stayed, the next case would find it and
        // its check for nullptr would fail.
        cache->removeSpriteFramesFromFile(plist);
        EXPECT_EQ(cache->getSpriteFrameByName("ok.png"), nullptr);
    }
}

TEST_F(SpriteFrameCacheTest, FramesOutsideTheTextureAreSkipped)
{
    const std::string texture = textureFile();  // 64 x 64
    // Writes format 2 entries, since format 1 does not read "rotated" and the turned case would
    // pass as an ordinary frame.
    auto frame = [](const std::string& rect, bool rotated) {
        return "<dict>" + key("frame", str(rect)) + key("offset", str("{0,0}")) + key("sourceSize", str("{4,4}")) +
               key("rotated", rotated ? "<true/>" : "<false/>") + "</dict>";
    };
    // The limit itself is allowed: "in.png" ends at 60 + 4 = 64 and 0 + 64 = 64. "right.png" ends
    // at 65 and "below.png" at 66. "turned.png" would fit unturned, ending at row 34, but turned
    // it ends at 30 + 40 = 70.
    gxtest::writeText(dir + "/s.plist",
                      gxtest::sheetPlist(key("in.png", frame("{{60,0},{4,64}}", false)) +
                                             key("right.png", frame("{{61,0},{4,4}}", false)) +
                                             key("below.png", frame("{{0,62},{4,4}}", false)) +
                                             key("negative.png", frame("{{-1,0},{4,4}}", false)) +
                                             // 40 wide, stored turned: 40 rows from y 30.
                                             key("turned.png", frame("{{0,30},{40,4}}", true)),
                                         metadata(2)));
    LogCapture logs;
    cache->addSpriteFramesWithFile(dir + "/s.plist", texture);
    // One good frame in the same sheet shows that frames are refused singly and the rest of the
    // sheet still loads.
    EXPECT_NE(cache->getSpriteFrameByName("in.png"), nullptr);
    for (const char* name : {"right.png", "below.png", "negative.png", "turned.png"}) {
        EXPECT_EQ(cache->getSpriteFrameByName(name), nullptr) << name;
        EXPECT_TRUE(logs.contains(std::string("frame \"") + name + "\" lies outside")) << name;
    }
}

// --- Loaded sheets -------------------------------------------------------------------

TEST_F(SpriteFrameCacheTest, ASheetIsReadOnceUntilAFrameIsRemoved)
{
    const std::string texture = textureFile();
    auto entry = [](const std::string& name) {
        return key(name, "<dict>" + key("frame", str("{{0,0},{4,4}}")) + key("offset", str("{0,0}")) +
                             key("sourceSize", str("{4,4}")) + "</dict>");
    };
    const std::string plist = dir + "/s.plist";
    gxtest::writeText(plist, gxtest::sheetPlist(entry("a.png") + entry("b.png"), metadata(1)));
    cache->addSpriteFramesWithFile(plist, texture);
    SpriteFrame* a = cache->getSpriteFrameByName("a.png");
    ASSERT_NE(a, nullptr);

    // A second load does not read the file again.
    gxtest::writeText(plist, gxtest::sheetPlist(entry("a.png") + entry("b.png") + entry("c.png"), metadata(1)));
    // The path is already recorded as loaded, so the new text with "c.png" goes unnoticed.
    cache->addSpriteFramesWithFile(plist, texture);
    EXPECT_EQ(cache->getSpriteFrameByName("c.png"), nullptr);

    // Removing any frame forgets every loaded sheet; frames still present
    // keep their objects.
    cache->removeSpriteFrameByName("b.png");
    EXPECT_EQ(cache->getSpriteFrameByName("b.png"), nullptr);
    // The record is gone, so the file is read in full. It adds "b.png" and "c.png", while "a.png",
    // still present, keeps its object, and pointers to it stay good.
    cache->addSpriteFramesWithFile(plist, texture);
    EXPECT_NE(cache->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("c.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("a.png"), a);

    // Removing the sheet's frames forgets it, also when the file is gone by
    // then; a new copy is read by the next load.
    std::remove(plist.c_str());
    // The names to remove come from the file as it is now, not from a list kept since loading.
    // With the file gone no frame is removed, but the sheet is still forgotten, which lets the
    // load below read the new copy.
    cache->removeSpriteFramesFromFile(plist);
    EXPECT_NE(cache->getSpriteFrameByName("a.png"), nullptr);  // the file named nothing to remove
    gxtest::writeText(plist, gxtest::sheetPlist(entry("d.png"), metadata(1)));
    cache->addSpriteFramesWithFile(plist, texture);
    EXPECT_NE(cache->getSpriteFrameByName("d.png"), nullptr);

    cache->removeSpriteFramesFromFile(plist);
    EXPECT_EQ(cache->getSpriteFrameByName("d.png"), nullptr);
    // The file now names only "d.png". A frame loaded from an earlier text of the same file is not
    // found by this removal and stays.
    EXPECT_NE(cache->getSpriteFrameByName("a.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemoveUnusedKeepsFramesHeldElsewhere)
{
    const std::string texture = textureFile();
    auto entry = [](const std::string& name) {
        return key(name, "<dict>" + key("frame", str("{{0,0},{4,4}}")) + key("offset", str("{0,0}")) +
                             key("sourceSize", str("{4,4}")) + "</dict>");
    };
    const std::string plist = dir + "/s.plist";
    gxtest::writeText(plist, gxtest::sheetPlist(entry("held.png") + entry("free.png"), metadata(1)));
    cache->addSpriteFramesWithFile(plist, texture);
    // Lets go of references still waiting for release after the load. A frame held by one of them
    // would count as used, and "free.png" would not be removed.
    drain();
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("held.png");
    ASSERT_NE(sprite, nullptr);
    // The sprite has to live through the clean-up, as its hold on the frame is what keeps
    // "held.png" in the cache. The release at the end of the test balances this.
    sprite->retain();

    cache->removeUnusedSpriteFrames();
    EXPECT_NE(cache->getSpriteFrameByName("held.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("free.png"), nullptr);
    // Something was removed: the sheet is read again.
    cache->addSpriteFramesWithFile(plist, texture);
    EXPECT_NE(cache->getSpriteFrameByName("free.png"), nullptr);
    sprite->release();
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesRecordTheirInsetsUntilRemoved)
{
    // A 9 x 9 picture with a one-pixel border: the top row marks columns 3
    // to 5 as stretchable, the left column rows 2 to 6.
    sheetpack::Picture p = gxtest::picture("button.9.png", 9, 9, Color4B(200, 200, 200, 255));
    // Clears the top row and the left column, including the corner, so that only the marks drawn
    // next are opaque there.
    for (int i = 0; i < 9; ++i) {
        gxtest::setPixel(p, i, 0, Color4B(0, 0, 0, 0));
        gxtest::setPixel(p, 0, i, Color4B(0, 0, 0, 0));
    }
    for (int x = 3; x <= 5; ++x)
        gxtest::setPixel(p, x, 0, Color4B(0, 0, 0, 255));
    for (int y = 2; y <= 6; ++y)
        gxtest::setPixel(p, 0, y, Color4B(0, 0, 0, 255));
    sheetpack::Options options;
    options.trim = false;
    options.pvrVersion = 2;  // straight alpha: the parser reads the alpha
    const std::string base =
        packSheet("nine", {p, gxtest::picture("plain.png", 4, 4, RED)}, options);
    cache->addSpriteFramesWithFile(base + ".pv.plist", base + ".pvr.gxz");

    SpriteFrame* frame = cache->getSpriteFrameByName("button.9.png");
    ASSERT_NE(frame, nullptr);
    // The insets are kept by the texture for each frame, not in the frame itself, so both are
    // needed to ask for them.
    Texture2D* texture = frame->getTexture();
    const Rect insets = texture->getSpriteFrameCapInset(frame);
    // Origin and size, with both end pixels counted: columns 3 to 5 give x 3 and width 3, rows 2
    // to 6 give y 2 and height 5.
    expectRect(insets, 3, 2, 3, 5);

    cache->removeSpriteFrameByName("button.9.png");
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frame).equals(Rect::ZERO));
}

// --- Frames --------------------------------------------------------------------------

TEST_F(SpriteFrameCacheTest, FramesFromTexturesAndClones)
{
    // The local variable hides the fixture's function of the same name even within its own
    // initialiser, so the call needs "this->".
    Texture2D* texture = this->texture(2, 2, {RED, GREEN, BLUE, RED});
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 0, 1, 2));
    ASSERT_NE(frame, nullptr);
    expectRect(frame->getRectInPixels(), 1, 0, 1, 2);
    // No original size was given, so it is taken from the rectangle, as for a picture that was not
    // trimmed.
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(1, 2)));
    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());
    EXPECT_EQ(frame->getTexture(), texture);

    // Set so that the check on the clone means something: the clone must come without an anchor
    // although its source has one.
    frame->setAnchorPoint(Vec2(0, 1));
    gx::PolygonInfo mesh;
    gx::V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = gx::Vec3(7, 8, 0);
    mesh.setQuad(&quad);
    frame->setPolygonInfo(mesh);
    // Changed after the mesh was handed over. If the frame still pointed at this quad, the clone's
    // first vertex would read (0, 0, 0) and not (7, 8, 0).
    quad.tl.vertices = gx::Vec3(0, 0, 0);  // the frame holds a copy

    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
    // A clone takes over the rectangle and the mesh but not the anchor point, so code that needs
    // the anchor has to set it again.
    EXPECT_FALSE(copy->hasAnchorPoint());
    ASSERT_TRUE(copy->hasPolygonInfo());
    // Each frame has its own vertex array, so changing or freeing the mesh of one leaves the other
    // intact.
    EXPECT_NE(copy->getPolygonInfo().triangles.verts, frame->getPolygonInfo().triangles.verts);
    EXPECT_EQ(copy->getPolygonInfo().triangles.verts[0].vertices, gx::Vec3(7, 8, 0));
}

// --- The packer's own checks ---------------------------------------------------------

TEST(SheetPacker, RefusesWhatItCannotPack)
{
    const auto ok = gxtest::picture("a.png", 4, 4, RED);
    auto broken = ok;
    // A 4 x 4 picture needs 4 * 4 * 4 = 64 bytes, so 10 do not match the stated size.
    broken.rgba.resize(10);
    struct Case {
        const char* what;
        std::vector<sheetpack::Picture> pictures;
        int maxSize;
        int format;
    };
    // Each row has one fault and otherwise values that can be packed. Format 1 is refused although
    // the cache can read it, because the packer does not write it.
    const Case cases[] = {
        {"no pictures", {}, 4096, 3},
        {"same name twice", {ok, ok}, 4096, 3},
        {"unnamed", {gxtest::picture("", 4, 4, RED)}, 4096, 3},
        {"pixels missing", {broken}, 4096, 3},
        {"too big for the texture", {gxtest::picture("big.png", 40, 40, RED)}, 32, 3},
        {"unknown format", {ok}, 4096, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheetpack::Options options;
        options.maxSize = c.maxSize;
        options.format = c.format;
        sheetpack::Sheet sheet;
        std::string error;
        EXPECT_FALSE(sheetpack::pack(c.pictures, options, sheet, &error));
        // A refusal must also give a reason, since callers such as packSheet print the text when a
        // check fails.
        EXPECT_FALSE(error.empty());
    }
}

TEST(SheetPacker, ReadsFoldersOfPngAndRejectsBrokenFiles)
{
    const std::string dir = gxtest::tempDir("SheetPacker_folders");
    // The pictures are unnamed and "b.png" is written first, so the names and the order checked
    // below must come from the file names.
    ASSERT_TRUE(gxtest::writePng(dir + "/b.png", gxtest::picture("", 3, 2, GREEN)));
    ASSERT_TRUE(gxtest::writePng(dir + "/a.png", gxtest::picture("", 2, 5, RED)));
    gxtest::writeText(dir + "/notes.txt", "not a picture");
    std::vector<sheetpack::Picture> pictures;
    std::string error;
    ASSERT_TRUE(sheetpack::readFolder(dir, pictures, &error)) << error;
    // Two and not three: a file that is not a PNG is passed over without making the read fail.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].name, "a.png");
    EXPECT_EQ(pictures[0].width, 2);
    EXPECT_EQ(pictures[0].height, 5);
    EXPECT_EQ(pictures[1].rgba[1], 255);  // green

    const std::string png = gxtest::readText(dir + "/a.png");
    // The closing chunk of a PNG is 12 bytes long, so cutting 20 also damages the chunk before it.
    gxtest::writeText(dir + "/c.png", png.substr(0, png.size() - 20));
    // One broken file fails the whole folder even though the other two are good, and the message
    // has to name the file at fault.
    EXPECT_FALSE(sheetpack::readFolder(dir, pictures, &error));
    EXPECT_NE(error.find("c.png"), std::string::npos) << error;
}

}  // namespace sprite_frame_cache_test
