/*
 * Turns sprite sheets, given as dictionaries, into named frames over one texture and serves them
 * by name or alias. A load by file name passes through the overload that fetches the texture and
 * then the one that builds the frames; the sheet's name is remembered on success, so a repeated
 * load returns at once. The table holds one reference per frame, so a count of 1 marks a frame
 * nobody else uses. Removing frames by name or for lack of use forgets the remembered sheets,
 * since a later load must read them again to restore what is gone.
 */
#include "scene/SpriteFrameCache.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "renderer/NinePatchImageParser.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The most vertices a mesh may have: its indices are 16-bit.
constexpr size_t kMaxPolygonVertices = 65536;

const std::unordered_map<std::string, Texture2D::PixelFormat>& pixelFormatNames()
{
    using PF = Texture2D::PixelFormat;
    static const std::unordered_map<std::string, PF> names = {
        {"RGBA8888", PF::RGBA8888}, {"RGBA4444", PF::RGBA4444}, {"RGB5A1", PF::RGB5A1},
        {"RGBA5551", PF::RGB5A1},   {"RGB565", PF::RGB565},     {"A8", PF::A8},
        {"ALPHA", PF::A8},          {"I8", PF::I8},             {"AI88", PF::AI88},
        {"ALPHA_INTENSITY", PF::AI88}, {"RGB888", PF::RGB888},
    };
    return names;
}

// Null means the key is absent, which lets callers tell a missing entry from one that reads 0. The
// pointer refers into the map and lasts as long as the entry does.
const Value* findKey(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::string stringOf(const ValueMap& map, const char* key)
{
    const Value* v = findKey(map, key);
    return v ? v->asString() : std::string();
}

float floatOf(const ValueMap& map, const char* key)
{
    const Value* v = findKey(map, key);
    return v ? v->asFloat() : 0.0f;
}

// A list of integers separated by single spaces; an empty piece (two
// spaces in a row) reads 0. False for a piece that is not an integer or
// does not fit an int.
bool parseIntegerList(const std::string& text, std::vector<int>& out)
{
    out.clear();
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (piece.empty()) {
            // The text is cut at each space, so a trailing one adds a number: "0 1 2 " yields 0,
            // 1, 2, 0. An empty text, which stringOf gives for a missing key, yields a single 0.
            out.push_back(0);
        } else {
            // strtol reports overflow through errno but does not reset it on success, so it is
            // cleared first. The end pointer catches leftovers such as the x in "12x", and the int
            // limits matter where long is wider than int.
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(piece.c_str(), &end, 10);
            if (errno != 0 || end != piece.c_str() + piece.size() || value < INT_MIN || value > INT_MAX)
                return false;
            out.push_back(static_cast<int>(value));
        }
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return true;
}

// The mesh of a format-3 frame, or false (with the reason) when its lists
// do not make one.
bool makePolygon(const ValueMap& frameDict, const Size& sourceSize, const Size& textureSize, PolygonInfo& info,
                 std::string& reason)
{
    std::vector<int> vertices;
    std::vector<int> uvs;
    std::vector<int> indices;
    if (!parseIntegerList(stringOf(frameDict, "vertices"), vertices) ||
        !parseIntegerList(stringOf(frameDict, "verticesUV"), uvs) ||
        !parseIntegerList(stringOf(frameDict, "triangles"), indices)) {
        reason = "a list holds something other than integers";
        return false;
    }
    // A missing "vertices" list was read as a single 0 and fails here as an odd count, so past
    // this test there is at least one vertex.
    if (vertices.size() % 2 != 0 || vertices.size() != uvs.size()) {
        reason = "\"vertices\" and \"verticesUV\" are not the same number of pairs";
        return false;
    }
    const size_t count = vertices.size() / 2;
    if (count > kMaxPolygonVertices) {
        reason = "too many vertices";
        return false;
    }
    if (indices.empty() || indices.size() % 3 != 0) {
        reason = "\"triangles\" is not a list of index triples";
        return false;
    }
    // With count capped at 65536, an index that passes is at most 65535 and survives the cast to
    // unsigned short further down.
    for (int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= count) {
            reason = "a triangle names a vertex that does not exist";
            return false;
        }
    }
    // The negated comparison refuses NaN along with zero and negative sizes; both values are
    // divisors below.
    if (!(textureSize.width > 0.0f) || !(textureSize.height > 0.0f)) {
        reason = "the sheet gives no texture \"size\"";
        return false;
    }

    auto* verts = new (std::nothrow) V3F_C4B_T2F[count];
    auto* idx = new (std::nothrow) unsigned short[indices.size()];
    if (!verts || !idx) {
        delete[] verts;
        delete[] idx;
        reason = "out of memory";
        return false;
    }
    const float f = Director::getInstance()->getContentScaleFactor();
    // The sheet measures y downwards from the top of the untrimmed picture, while the mesh has y
    // upwards and in points. With a source height of 100 and a scale factor of 2, the vertex (10,
    // 30) becomes (5, 35). Texture coordinates are pixel positions divided by the size the sheet
    // states: 128 of 512 becomes 0.25.
    for (size_t i = 0; i < count; ++i) {
        verts[i].vertices = Vec3(static_cast<float>(vertices[2 * i]) / f,
                                 (sourceSize.height - static_cast<float>(vertices[2 * i + 1])) / f, 0.0f);
        verts[i].colors = Color4B(255, 255, 255, 255);
        verts[i].texCoords = Tex2F(static_cast<float>(uvs[2 * i]) / textureSize.width,
                                   static_cast<float>(uvs[2 * i + 1]) / textureSize.height);
    }
    for (size_t i = 0; i < indices.size(); ++i)
        idx[i] = static_cast<unsigned short>(indices[i]);

    // A borrowed record of the new arrays, copied into `info`.
    PolygonInfo borrowed;
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = idx;
    triangles.vertCount = static_cast<int32_t>(count);
    triangles.indexCount = static_cast<int32_t>(indices.size());
    borrowed.setTriangles(triangles);
    borrowed.rect = Rect(0.0f, 0.0f, sourceSize.width, sourceSize.height);
    // Assignment gives info its own copy, so the originals can be freed right after. The borrowed
    // record does not free them a second time, because setTriangles marked it as not the owner.
    info = borrowed;
    delete[] verts;
    delete[] idx;
    return true;
}

// Whether the pixel rect lies inside the texture (turned when rotated).
bool rectFitsTexture(const Rect& rect, bool rotated, const Texture2D* texture)
{
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    float w = rect.size.width;
    float h = rect.size.height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    // The rect carries the upright size, while a turned picture covers height by width. A rotated
    // 40 x 200 rect at (100, 0) covers 200 x 40 pixels and just fits a 300 x 50 texture.
    if (rotated)
        std::swap(w, h);
    return x >= 0.0f && y >= 0.0f && w >= 0.0f && h >= 0.0f && x + w <= static_cast<float>(texture->getPixelsWide()) &&
           y + h <= static_cast<float>(texture->getPixelsHigh());
}

// The problem that keeps the sheet from being read, or "".
std::string sheetProblem(const ValueMap& dictionary)
{
    const Value* frames = findKey(dictionary, "frames");
    if (!frames || frames->getType() != Value::Type::MAP)
        return "it has no \"frames\" dictionary";
    const Value* metadata = findKey(dictionary, "metadata");
    // Metadata is optional: a sheet without it, or without a format entry in it, counts as format
    // 0 here and in the loader.
    if (metadata && metadata->getType() == Value::Type::MAP) {
        const Value* format = findKey(metadata->asValueMap(), "format");
        const int value = format ? format->asInt() : 0;
        if (value < 0 || value > 3)
            return StringUtils::format("its format %d is not one of 0 to 3", value);
    }
    return std::string();
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache) {
        auto* cache = new (std::nothrow) SpriteFrameCache();
        // A cache that fails to initialise is not kept, so the next call tries again and this one
        // returns null.
        if (cache && !cache->init()) {
            delete cache;
            cache = nullptr;
        }
        s_sharedSpriteFrameCache = cache;
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_sharedSpriteFrameCache) {
        SpriteFrameCache* cache = s_sharedSpriteFrameCache;
        // Cleared before the release, so that a getInstance call made while the cache is being
        // destroyed does not hand out the dying object.
        s_sharedSpriteFrameCache = nullptr;
        cache->release();
    }
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeSpriteFrameCache(PurgeStage::Scene, &SpriteFrameCache::destroyInstance);
}  // namespace

SpriteFrameCache::SpriteFrameCache() = default;

bool SpriteFrameCache::init()
{
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames = new (std::nothrow) std::set<std::string>();
    return _loadedFileNames != nullptr;
}

SpriteFrameCache::~SpriteFrameCache()
{
    delete _loadedFileNames;
    // Frames that die with the table take their cap insets with them.
    for (const auto& entry : _spriteFrames) {
        // A count of 1 is the table's own reference. This runs in the destructor body because the
        // table, a member, is destroyed right after it and takes those frames along; frames held
        // elsewhere keep their insets.
        if (entry.second->getReferenceCount() == 1 && entry.second->getTexture())
            entry.second->getTexture()->removeSpriteFrameCapInset(entry.second);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    // Sheets are remembered under the name as passed, not the resolved path, so
    // removeSpriteFramesFromFile has to be given the same spelling to forget one.
    if (_loadedFileNames->count(plist))
        return;
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    // The file utilities say why a sheet cannot be read.
    ValueMap dictionary = fileUtils->getValueMapFromFile(fullPath.empty() ? plist : fullPath);
    if (dictionary.empty())
        return;
    // A sheet that was refused or whose texture did not load stays unrecorded, so the next call
    // tries it again.
    if (addSpriteFramesWithDictionary(dictionary, textureFileName))
        _loadedFileNames->insert(plist);
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath)
{
    // Checked before the texture is fetched, so that an unusable sheet does not cause an image to
    // be loaded.
    const std::string problem = sheetProblem(dictionary);
    if (!problem.empty()) {
        log("SpriteFrameCache: not a sprite sheet: %s", problem.c_str());
        return false;
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) {
        log("SpriteFrameCache: no texture cache to load \"%s\"", texturePath.c_str());
        return false;
    }

    std::string pixelFormatName;
    if (const Value* metadata = findKey(dictionary, "metadata")) {
        if (metadata->getType() == Value::Type::MAP)
            pixelFormatName = stringOf(metadata->asValueMap(), "pixelFormat");
    }
    Texture2D* texture = nullptr;
    auto format = pixelFormatNames().find(pixelFormatName);
    if (format != pixelFormatNames().end()) {
        // The pixel format is a shared default rather than an argument of addImage, so it is
        // changed around this one call and put back before the result is looked at. A missing or
        // unknown format name leaves the default in force.
        const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(format->second);
        texture = cache->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(saved);
    } else {
        texture = cache->addImage(texturePath);
    }
    // The texture cache says why a texture does not load.
    if (!texture)
        return false;
    return addSpriteFramesWithDictionary(dictionary, texture);
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture)
{
    if (!texture) {
        log("SpriteFrameCache: a sprite sheet needs a texture");
        return false;
    }
    // Repeated because this overload can be called directly. The code below relies on it: "frames"
    // is a map, and the format lies between 0 and 3, so the last branch can take 3 for granted.
    const std::string problem = sheetProblem(dictionary);
    if (!problem.empty()) {
        log("SpriteFrameCache: not a sprite sheet: %s", problem.c_str());
        return false;
    }
    const ValueMap& frames = dictionary["frames"].asValueMap();

    int format = 0;
    Size textureSize;
    if (const Value* metadata = findKey(dictionary, "metadata")) {
        if (metadata->getType() == Value::Type::MAP) {
            const ValueMap& meta = metadata->asValueMap();
            if (const Value* value = findKey(meta, "format"))
                format = value->asInt();
            textureSize = sizeFromString(stringOf(meta, "size"));
        }
    }

    // Read in name order, so that aliases and duplicates resolve the same
    // way on every run.
    std::vector<std::string> names;
    names.reserve(frames.size());
    for (const auto& entry : frames)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());

    Image* ninePatchImage = nullptr;
    bool ninePatchImageTried = false;

    for (const std::string& name : names) {
        // A name already in the table keeps its frame, whichever sheet that came from; this
        // sheet's entry is passed over together with its aliases, mesh and anchor.
        if (_spriteFrames.at(name))
            continue;
        const Value& value = frames.at(name);
        if (value.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame \"%s\" is not a dictionary; skipped", name.c_str());
            continue;
        }
        const ValueMap& frameDict = value.asValueMap();

        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size sourceSize;
        // The formats differ in their keys and packing: 0 stores one number per key, the others
        // store a whole rect, point or size as a string. Rotation exists from format 2 on, and
        // format 3 takes the origin from "textureRect" but the size from "spriteSize". Each branch
        // ends with pixel values and the upright size.
        if (format == 0) {
            rect = Rect(floatOf(frameDict, "x"), floatOf(frameDict, "y"), floatOf(frameDict, "width"),
                        floatOf(frameDict, "height"));
            offset = Vec2(floatOf(frameDict, "offsetX"), floatOf(frameDict, "offsetY"));
            const Value* ow = findKey(frameDict, "originalWidth");
            const Value* oh = findKey(frameDict, "originalHeight");
            // The absolute value, computed wide so that INT_MIN does not
            // overflow.
            sourceSize = Size(static_cast<float>(std::llabs(static_cast<long long>(ow ? ow->asInt() : 0))),
                              static_cast<float>(std::llabs(static_cast<long long>(oh ? oh->asInt() : 0))));
        } else if (format == 1 || format == 2) {
            rect = rectFromString(stringOf(frameDict, "frame"));
            if (format == 2) {
                const Value* r = findKey(frameDict, "rotated");
                rotated = r && r->asBool();
            }
            offset = pointFromString(stringOf(frameDict, "offset"));
            sourceSize = sizeFromString(stringOf(frameDict, "sourceSize"));
        } else {
            const Size spriteSize = sizeFromString(stringOf(frameDict, "spriteSize"));
            const Rect textureRect = rectFromString(stringOf(frameDict, "textureRect"));
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            const Value* r = findKey(frameDict, "textureRotated");
            rotated = r && r->asBool();
            offset = pointFromString(stringOf(frameDict, "spriteOffset"));
            sourceSize = sizeFromString(stringOf(frameDict, "spriteSourceSize"));
        }

        if (!rectFitsTexture(rect, rotated, texture)) {
            log("SpriteFrameCache: frame \"%s\" lies outside its %dx%d texture; skipped", name.c_str(),
                texture->getPixelsWide(), texture->getPixelsHigh());
            continue;
        }

        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
        if (!frame)
            continue;

        if (format == 3) {
            if (const Value* aliases = findKey(frameDict, "aliases")) {
                if (aliases->getType() == Value::Type::VECTOR) {
                    // An alias maps to the frame's name, not to the frame, so it holds no
                    // reference and stops resolving once the frame is erased. If two new frames
                    // claim one alias, the later in name order wins.
                    for (const Value& alias : aliases->asValueVector())
                        _spriteFramesAliases[alias.asString()] = Value(name);
                }
            }
            if (findKey(frameDict, "vertices")) {
                PolygonInfo info;
                std::string reason;
                if (makePolygon(frameDict, sourceSize, textureSize, info, reason))
                    frame->setPolygonInfo(info);
                else
                    log("SpriteFrameCache: frame \"%s\" keeps no mesh: %s", name.c_str(), reason.c_str());
            }
            if (findKey(frameDict, "anchor"))
                frame->setAnchorPoint(pointFromString(stringOf(frameDict, "anchor")));
        }

        if (NinePatchImageParser::isNinePatchImage(name)) {
            // The parser works on an image, so the texture's file is read at the first nine-patch
            // name and shared by the rest of the sheet. The flag keeps a failed read from being
            // repeated for every further name.
            if (!ninePatchImageTried) {
                ninePatchImageTried = true;
                TextureCache* cache = Director::getInstance()->getTextureCache();
                const std::string path = cache ? cache->getTextureFilePath(texture) : std::string();
                ninePatchImage = new (std::nothrow) Image();
                if (ninePatchImage && (path.empty() || !ninePatchImage->initWithImageFile(path))) {
                    ninePatchImage->release();
                    ninePatchImage = nullptr;
                }
            }
            if (ninePatchImage) {
                NinePatchImageParser parser(ninePatchImage, frame->getRectInPixels(), frame->isRotated());
                // The texture files the inset under the frame's address, which is why eraseFrame
                // and the destructor take it out before the frame goes.
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }

        _spriteFrames.insert(name, frame);
    }

    if (ninePatchImage)
        ninePatchImage->release();
    return true;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    // A real frame name wins over an equal alias. Aliases are followed one step, and one whose
    // frame has been erased gives null.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame)
        return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end())
        return _spriteFrames.at(alias->second.asString());
    return nullptr;
}

void SpriteFrameCache::eraseFrame(const std::string& name)
{
    SpriteFrame* frame = _spriteFrames.at(name);
    if (!frame)
        return;
    // The inset goes first: erasing may drop the last reference and destroy the frame, leaving the
    // texture with an entry for a dead address.
    if (frame->getTexture())
        frame->getTexture()->removeSpriteFrameCapInset(frame);
    _spriteFrames.erase(name);
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames) {
        // Frames still awaiting their autorelease count higher, so they survive a call made right
        // after their load. Names are collected first because erasing here would alter the table
        // being iterated.
        if (entry.second->getReferenceCount() == 1)
            unused.push_back(entry.first);
    }
    for (const std::string& name : unused)
        eraseFrame(name);
    // The cache does not record which sheet a frame came from, so all sheets are forgotten.
    // Loading one again restores its missing frames and skips those still present.
    if (!unused.empty())
        _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        const std::string frameName = alias->second.asString();
        eraseFrame(frameName);
        _spriteFramesAliases.erase(frameName);
    } else {
        eraseFrame(name);
    }
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    // An unresolved path gives an empty map: no frames are removed, but the sheet is still
    // forgotten below.
    ValueMap dictionary = fullPath.empty() ? ValueMap() : fileUtils->getValueMapFromFile(fullPath);
    if (!dictionary.empty())
        removeSpriteFramesFromDictionary(dictionary);
    // Forgotten also when the sheet cannot be read any more, so that a new
    // copy of it is read by the next load.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    const Value* frames = findKey(dictionary, "frames");
    if (!frames || frames->getType() != Value::Type::MAP)
        return;
    // Entries refused at load, such as a rect outside the texture, may have no frame under their
    // name; eraseFrame ignores those.
    for (const auto& entry : frames->asValueMap())
        eraseFrame(entry.first);
}

}  // namespace gx
