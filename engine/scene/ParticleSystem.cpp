/*
 * Builds particle emitters from a capacity or a property list and runs their particles frame by
 * frame. Setup allocates the arrays first, then fills in the settings, derives the emission rate
 * from capacity and life, and looks for a texture. Each update turns elapsed time into new
 * particles through addParticles, ages them, packs out the dead, moves the rest and calls the quad
 * hooks. The random values are drawn at emission and changes are stored as rates per second, so
 * later steps just add rate times dt. All of this relies on live particles filling slots 0 to
 * _particleCount - 1.
 */
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/Base64.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/MathBase.h"
#include "foundation/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleBatchNode.h"

namespace gx {

namespace {

// Scales the particle limit of every emitter.
float s_totalParticleCountFactor = 1.0f;

// The largest embedded image, as an image file, an emitter inflates.
constexpr int64_t kMaxEmbeddedImageBytes = 16 * 1024 * 1024;

// The random sequence of one addParticles call.
class ParticleRandom {
public:
    explicit ParticleRandom(uint32_t seed) : _state(seed) {}

    // A value in [-1, 1) in steps of 1/16384.
    float next()
    {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. The low 15 bits make
        // the result: from seed 0 the state becomes 1 and the value is -1 + 1/16384; bits of 16384
        // would give exactly 0.
        _state = _state * 134775813u + 1u;
        return -1.0f + static_cast<float>(_state & 0x7FFFu) / 16384.0f;
    }

    // base + variance * next().
    float spread(float base, float variance) { return base + variance * next(); }

private:
    uint32_t _state;
};

// A missing key reads as 0, so initWithDictionary overwrites a setting with 0 when the list leaves
// it out, rather than keeping the value it had.
float readFloat(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? 0.0f : it->second.asFloat();
}

int readInt(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second.asInt();
}

// Whether `factor` is one of OpenGL ES 2.0's blend factors; the saturated
// source alpha is a source factor only.
bool isBlendFactor(int factor, bool source)
{
    // The list carries the factors as plain GL enum numbers. GL_ZERO is 0, so a missing key, which
    // readInt turns into 0, counts as a valid factor.
    switch (factor) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA:
        return true;
    case GL_SRC_ALPHA_SATURATE:
        return source;
    default:
        return false;
    }
}

bool readBool(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? false : it->second.asBool();
}

std::string readString(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second.asString();
}

// Whether a texture name taken from a property list stays among the
// resources: relative, with no ".." component.
bool isSafeResourceName(const std::string& name)
{
    // Checks one component between slashes at a time. "a/../b.png" is refused because its second
    // component is exactly two dots, while "a..b.png" passes because the dots are part of a longer
    // component. A trailing slash yields an empty last component, which is accepted.
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// --- ParticleData ---------------------------------------------------------------

namespace {

// Every array of `data`, in one list, for the whole-record operations.
template <class Data, class F>
void forEachArray(Data& data, F&& f)
{
    // The order and number of entries matter: copyFrom and swap pair the arrays of two records by
    // position and keep them in tables of 26 pointers. A new array needs an entry here and a
    // larger table in both, or it is neither allocated, freed nor copied, or the tables overflow.
    f(data.posx);
    f(data.posy);
    f(data.startPosX);
    f(data.startPosY);
    f(data.colorR);
    f(data.colorG);
    f(data.colorB);
    f(data.colorA);
    f(data.deltaColorR);
    f(data.deltaColorG);
    f(data.deltaColorB);
    f(data.deltaColorA);
    f(data.size);
    f(data.deltaSize);
    f(data.rotation);
    f(data.deltaRotation);
    f(data.timeToLive);
    f(data.atlasIndex);
    f(data.modeA.dirX);
    f(data.modeA.dirY);
    f(data.modeA.radialAccel);
    f(data.modeA.tangentialAccel);
    f(data.modeB.angle);
    f(data.modeB.degreesPerSecond);
    f(data.modeB.radius);
    f(data.modeB.deltaRadius);
}

}  // namespace

static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4, "one 32-bit value per particle");

bool ParticleData::init(int count)
{
    // Dropping the old arrays first means a failed or refused init leaves an empty record, not the
    // previous one. growParticleData therefore allocates in a separate record.
    release();
    if (count <= 0)
        return false;
    bool ok = true;
    // The allocation goes on after a failure, so every pointer ends up either valid or null and
    // release can free the whole list without knowing where it stopped.
    forEachArray(*this, [&](auto*& array) {
        using T = std::remove_reference_t<decltype(*array)>;
        array = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
        ok = ok && array != nullptr;
    });
    if (!ok) {
        release();
        return false;
    }
    maxCount = count;
    return true;
}

void ParticleData::release()
{
    // Nulling each pointer makes a second release harmless. That happens in practice: the
    // ParticleSystem destructor calls it and the ParticleData destructor calls it again.
    forEachArray(*this, [](auto*& array) {
        std::free(array);
        array = nullptr;
    });
    maxCount = 0;
}

void ParticleData::copyParticle(int to, int from)
{
    // This copies atlasIndex along with the rest, so update has to put the slot's own index back
    // afterwards when the emitter is batched.
    forEachArray(*this, [&](auto*& array) { array[to] = array[from]; });
}

void ParticleData::copyFrom(const ParticleData& other, int count)
{
    // Limited by both capacities, so neither the read nor the write passes the end of an array. An
    // empty record on either side gives 0 and nothing is copied.
    count = std::min({count, maxCount, other.maxCount});
    if (count <= 0)
        return;
    // The two records list their arrays in the same order.
    void** mine[26];
    int n = 0;
    forEachArray(*this, [&](auto*& array) { mine[n++] = reinterpret_cast<void**>(&array); });
    n = 0;
    forEachArray(other, [&](auto* const& array) {
        std::memcpy(*mine[n++], array, static_cast<size_t>(count) * sizeof(*array));
    });
}

void ParticleData::swap(ParticleData& other)
{
    void** mine[26];
    int n = 0;
    forEachArray(*this, [&](auto*& array) { mine[n++] = reinterpret_cast<void**>(&array); });
    n = 0;
    // The pointers are exchanged through untyped storage, pairing the nth array of one record with
    // the nth of the other. No particle is copied, so the cost does not depend on the capacity.
    forEachArray(other, [&](auto*& array) {
        void* theirs = array;
        array = static_cast<std::remove_reference_t<decltype(array)>>(*mine[n]);
        *mine[n++] = theirs;
    });
    std::swap(maxCount, other.maxCount);
}

// --- ParticleSystem ---------------------------------------------------------------

Vector<ParticleSystem*>& ParticleSystem::getAllParticleSystems()
{
    // Never destroyed, so no emitter is released during static destruction,
    // when GL is gone.
    static auto* all = new Vector<ParticleSystem*>();
    return *all;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // The batch node is not released here because setBatchNode takes no reference to it.
    _particleData.release();
    if (_texture)
        _texture->release();
}

bool ParticleSystem::init()
{
    return initWithParticleCapacity(DEFAULT_CAPACITY);
}

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    _plistFile = files ? files->fullPathForFilename(plistFile) : std::string();
    // The empty test must come first: without file utilities the path is empty, and the short
    // circuit keeps the null pointer from being used.
    if (_plistFile.empty() || !files->isFileExist(_plistFile)) {
        log("ParticleSystem: particle list '%s' not found", plistFile.c_str());
        return false;
    }

    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    // The file utilities have said why.
    if (dictionary.empty())
        return false;

    // The directory comes from the name as the caller gave it, not from the resolved path, and
    // keeps its slash: "fx/fire.plist" gives "fx/", and "fire.plist" gives "".
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    if (!initWithDictionary(dictionary, dirname)) {
        log("ParticleSystem: particle list '%s' does not describe a usable emitter", _plistFile.c_str());
        return false;
    }
    return true;
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    const int maxParticles = readInt(dictionary, "maxParticles");
    if (maxParticles <= 0) {
        log("ParticleSystem: \"maxParticles\" is %d; an emitter needs room for at least one particle", maxParticles);
        return false;
    }
    if (!initWithParticleCapacity(maxParticles))
        return false;

    _configName = readString(dictionary, "configName");

    _angle = readFloat(dictionary, "angle");
    _angleVar = readFloat(dictionary, "angleVariance");
    _duration = readFloat(dictionary, "duration");

    const int blendSource = readInt(dictionary, "blendFuncSource");
    const int blendDestination = readInt(dictionary, "blendFuncDestination");
    // Both factors must be valid for either to be used. Otherwise the pair set by
    // initWithParticleCapacity stays, so a valid factor is not combined with a default one.
    if (isBlendFactor(blendSource, true) && isBlendFactor(blendDestination, false)) {
        _blendFunc.src = static_cast<GLenum>(blendSource);
        _blendFunc.dst = static_cast<GLenum>(blendDestination);
    } else {
        // GL would refuse them on every draw.
        log("ParticleSystem: blend factors 0x%X and 0x%X are not GL's; the default blend function is used",
            static_cast<unsigned>(blendSource), static_cast<unsigned>(blendDestination));
    }

    _startColor = Color4F(readFloat(dictionary, "startColorRed"), readFloat(dictionary, "startColorGreen"),
                          readFloat(dictionary, "startColorBlue"), readFloat(dictionary, "startColorAlpha"));
    _startColorVar =
        Color4F(readFloat(dictionary, "startColorVarianceRed"), readFloat(dictionary, "startColorVarianceGreen"),
                readFloat(dictionary, "startColorVarianceBlue"), readFloat(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(readFloat(dictionary, "finishColorRed"), readFloat(dictionary, "finishColorGreen"),
                        readFloat(dictionary, "finishColorBlue"), readFloat(dictionary, "finishColorAlpha"));
    _endColorVar =
        Color4F(readFloat(dictionary, "finishColorVarianceRed"), readFloat(dictionary, "finishColorVarianceGreen"),
                readFloat(dictionary, "finishColorVarianceBlue"), readFloat(dictionary, "finishColorVarianceAlpha"));

    _startSize = readFloat(dictionary, "startParticleSize");
    _startSizeVar = readFloat(dictionary, "startParticleSizeVariance");
    _endSize = readFloat(dictionary, "finishParticleSize");
    _endSizeVar = readFloat(dictionary, "finishParticleSizeVariance");

    const Vec2 source(readFloat(dictionary, "sourcePositionx"), readFloat(dictionary, "sourcePositiony"));
    // When the node takes the position, _sourcePosition keeps its earlier value and particles are
    // still emitted around it within the node.
    if (_sourcePositionSetsNodePosition)
        setPosition(source);
    else
        _sourcePosition = source;
    _posVar = Vec2(readFloat(dictionary, "sourcePositionVariancex"), readFloat(dictionary, "sourcePositionVariancey"));

    _startSpin = readFloat(dictionary, "rotationStart");
    _startSpinVar = readFloat(dictionary, "rotationStartVariance");
    _endSpin = readFloat(dictionary, "rotationEnd");
    _endSpinVar = readFloat(dictionary, "rotationEndVariance");

    const int emitterType = readInt(dictionary, "emitterType");
    if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _modeA.gravity = Vec2(readFloat(dictionary, "gravityx"), readFloat(dictionary, "gravityy"));
        _modeA.speed = readFloat(dictionary, "speed");
        _modeA.speedVar = readFloat(dictionary, "speedVariance");
        _modeA.radialAccel = readFloat(dictionary, "radialAcceleration");
        _modeA.radialAccelVar = readFloat(dictionary, "radialAccelVariance");
        _modeA.tangentialAccel = readFloat(dictionary, "tangentialAcceleration");
        _modeA.tangentialAccelVar = readFloat(dictionary, "tangentialAccelVariance");
        _modeA.rotationIsDir = readBool(dictionary, "rotationIsDir");
    } else if (emitterType == static_cast<int>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        // Lists written with a configuration name keep these three whole.
        const bool whole = !_configName.empty();
        auto number = [&](const char* key) {
            return whole ? static_cast<float>(readInt(dictionary, key)) : readFloat(dictionary, key);
        };
        // Particles start at the list's maximum radius and end at its minimum, so with 100 and 20
        // they spiral inwards. The three variances are read as floats in either kind of list.
        _modeB.startRadius = number("maxRadius");
        _modeB.startRadiusVar = readFloat(dictionary, "maxRadiusVariance");
        _modeB.endRadius = number("minRadius");
        _modeB.endRadiusVar = readFloat(dictionary, "minRadiusVariance");
        _modeB.rotatePerSecond = number("rotatePerSecond");
        _modeB.rotatePerSecondVar = readFloat(dictionary, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown \"emitterType\" %d", emitterType);
        return false;
    }

    _life = readFloat(dictionary, "particleLifespan");
    _lifeVar = readFloat(dictionary, "particleLifespanVariance");
    // This has to follow both the capacity and the life, since the rate is the quotient of the
    // two.
    updateEmissionRateFromLife();

    // A batched emitter draws with the batch's texture.
    if (_batchNode)
        return true;
    _opacityModifyRGB = false;
    if (!loadTextureFromDictionary(dictionary, dirname))
        return false;

    // Without the key the motion is not flipped. A batched emitter has returned above and keeps
    // the value it had.
    auto flip = dictionary.find("yCoordFlipped");
    _yCoordFlipped = flip == dictionary.end() ? 1 : flip->second.asInt();
    return true;
}

bool ParticleSystem::loadTextureFromDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::string textureName = readString(dictionary, "textureFileName");

    std::string path = textureName;
    const size_t slash = textureName.rfind('/');
    // With dirname "fx/", both "spark.png" and "img/spark.png" become "fx/spark.png": a different
    // directory in the name is replaced, not appended. "fx/spark.png" already begins with dirname
    // and stays as it is. Without a dirname, a name that contains a slash is used unchanged if it
    // passes the check.
    if (slash == std::string::npos) {
        if (!dirname.empty() && !textureName.empty())
            path = dirname + textureName;
    } else if (!dirname.empty()) {
        if (textureName.compare(0, slash + 1, dirname) != 0)
            path = dirname + textureName.substr(slash + 1);
    } else if (!isSafeResourceName(textureName)) {
        // Taken as it stands, the name must stay among the resources.
        log("ParticleSystem: texture name '%s' leaves the resources; ignored", textureName.c_str());
        path.clear();
    }

    if (!path.empty() && cache) {
        FileUtils* files = FileUtils::getInstance();
        // A file that fails to load is no error yet, since the embedded image may stand in for it.
        // The notification setting is therefore switched off for this one attempt and then
        // restored, whatever the outcome.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = cache->addImage(path);
        files->setPopupNotify(notify);
        if (texture) {
            setTexture(texture);
            return true;
        }
    }

    auto data = dictionary.find("textureImageData");
    const std::string encoded = data == dictionary.end() ? std::string() : data->second.asString();
    // This also covers a named file that could not be loaded when the list embeds no image: setup
    // succeeds and no new texture is set.
    if (encoded.empty())
        return true;  // no texture

    unsigned char* gzipped = nullptr;
    const int64_t gzippedLength = base64Decode(reinterpret_cast<const unsigned char*>(encoded.data()),
                                               static_cast<int64_t>(encoded.size()), &gzipped);
    if (!gzipped) {
        log("ParticleSystem: \"textureImageData\" is not base64");
        return false;
    }
    unsigned char* bytes = nullptr;
    // The limit bounds the inflated size, not the encoded one, because a small gzip stream can
    // expand enormously. 16 * 1024 * 1024 is 16777216 bytes.
    const int64_t length = ZipUtils::inflateMemorySized(gzipped, gzippedLength, &bytes, ZipUtils::DEFAULT_INFLATE_HINT,
                                                        kMaxEmbeddedImageBytes);
    // The compressed buffer is freed before the result is examined, so the failure return below
    // has nothing left to clean up. The inflated bytes are likewise freed as soon as the image has
    // read them.
    std::free(gzipped);
    if (!bytes) {
        log("ParticleSystem: \"textureImageData\" is not gzip data of at most %lld bytes",
            static_cast<long long>(kMaxEmbeddedImageBytes));
        return false;
    }

    auto* image = new Image();
    const bool decoded = image->initWithImageData(bytes, length);
    std::free(bytes);
    // The cache key joins the list's path and the texture name, so two lists that embed different
    // images under the same name get separate entries.
    Texture2D* texture = decoded && cache ? cache->addImage(image, _plistFile + textureName) : nullptr;
    image->release();
    if (!texture) {
        log("ParticleSystem: the image in \"textureImageData\" cannot be decoded");
        return false;
    }
    setTexture(texture);
    return true;
}

bool ParticleSystem::initWithParticleCapacity(int numberOfParticles)
{
    // MAX_PARTICLES is 65536 / 6 = 10922. At six indices per quad that makes 65532 indices, while
    // one more particle would need 65538.
    if (numberOfParticles <= 0 || numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystem: a capacity of %d particles is outside 1 to %d", numberOfParticles, MAX_PARTICLES);
        return false;
    }
    _totalParticles = numberOfParticles;
    if (!_particleData.init(numberOfParticles)) {
        log("ParticleSystem: out of memory for %d particles", numberOfParticles);
        // The failed init has left every array null. With both counts at 0, addParticles finds no
        // room and does not write through those pointers.
        _totalParticles = 0;
        _allocatedParticles = 0;
        return false;
    }
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    if (_batchNode)
        numberAtlasIndices();

    // These are reset on each call, so blend function, position type, mode and automatic removal
    // must be set after it, as initWithDictionary does.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

// Gives slot i the index i. The removal in update preserves this, so the live quads of a batched
// emitter stay contiguous from _atlasIndex on.
void ParticleSystem::numberAtlasIndices()
{
    const int count = std::min(_totalParticles, _particleData.maxCount);
    for (int i = 0; i < count; ++i)
        _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
}

void ParticleSystem::updateEmissionRateFromLife()
{
    // A capacity of 150 and a life of 3 seconds give 50 particles a second, which keeps the
    // emitter just about full. The life variance is not considered, and setLife does not call
    // this.
    _emissionRate = _life > 0.0f ? static_cast<float>(_totalParticles) / _life : 0.0f;
}

bool ParticleSystem::growParticleData(int count)
{
    // The new arrays are complete before the old ones are touched, so a failed allocation changes
    // nothing. After the swap, grown holds the old arrays and frees them on return.
    ParticleData grown;
    if (!grown.init(count))
        return false;
    grown.copyFrom(_particleData, _particleCount);
    _particleData.swap(grown);
    return true;
}

void ParticleSystem::setParticleCapacity(int count)
{
    if (count <= 0 || count > MAX_PARTICLES) {
        log("ParticleSystem: a capacity of %d particles is outside 1 to %d", count, MAX_PARTICLES);
        return;
    }
    // Lowering the capacity keeps the storage: going from 200 to 50 and then to 100 allocates
    // nothing, and _allocatedParticles stays 200.
    if (count > _allocatedParticles) {
        if (!growParticleData(count)) {
            log("ParticleSystem: out of memory for %d particles; keeping %d", count, _allocatedParticles);
            return;
        }
        _allocatedParticles = count;
        _totalParticles = count;
        // The grown arrays are zero-filled beyond the live particles, so the new slots would
        // otherwise all share index 0.
        if (_batchNode)
            numberAtlasIndices();
    } else {
        _totalParticles = count;
    }
    updateEmissionRateFromLife();
    // More particles may be alive than the new capacity allows. With 120 alive and a capacity of
    // 50, the next update finds no room to emit and then removes all 120, because their lives are
    // set to 0 here.
    restartEmission();
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(1);
    Vector<ParticleSystem*>& all = getAllParticleSystems();
    if (!all.contains(this))
        all.pushBack(this);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
    getAllParticleSystems().eraseObject(this);
}

void ParticleSystem::addParticles(int count)
{
    if (_paused)
        return;
    // The capacity may be below the storage after it was lowered, so the smaller of the two
    // counts. With 200 allocated, a capacity of 50 and 48 alive, a request for 10 adds 2.
    const int room = std::min(_totalParticles, _allocatedParticles) - _particleCount;
    count = std::min(count, room);
    if (count <= 0)
        return;

    // One sequence serves the whole call, and every loop below draws from it in turn. Reordering
    // the loops, or adding a draw, changes what a given srand seed produces.
    ParticleRandom random(static_cast<uint32_t>(std::rand()));
    ParticleData& p = _particleData;
    const int start = _particleCount;
    const int end = start + count;
    _particleCount = end;

    // The life comes first because the rates below divide by it. A life of 0 makes them infinite
    // or NaN, but update removes such a particle before its motion step reads them.
    for (int i = start; i < end; ++i)
        p.timeToLive[i] = std::max(random.spread(_life, _lifeVar), 0.0f);

    for (int i = start; i < end; ++i)
        p.posx[i] = random.spread(_sourcePosition.x, _posVar.x);
    for (int i = start; i < end; ++i)
        p.posy[i] = random.spread(_sourcePosition.y, _posVar.y);

    float* colors[4] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[4] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    const float startColor[4] = {_startColor.r, _startColor.g, _startColor.b, _startColor.a};
    const float startColorVar[4] = {_startColorVar.r, _startColorVar.g, _startColorVar.b, _startColorVar.a};
    const float endColor[4] = {_endColor.r, _endColor.g, _endColor.b, _endColor.a};
    const float endColorVar[4] = {_endColorVar.r, _endColorVar.g, _endColorVar.b, _endColorVar.a};
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i)
            colors[c][i] = clamp01(random.spread(startColor[c], startColorVar[c]));
    }
    // The delta arrays hold the end colours for now. The next loop turns them into change per
    // second: alpha going from 1 to 0 over 2 seconds becomes -0.5.
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i)
            deltas[c][i] = clamp01(random.spread(endColor[c], endColorVar[c]));
    }
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i)
            deltas[c][i] = (deltas[c][i] - colors[c][i]) / p.timeToLive[i];
    }

    for (int i = start; i < end; ++i)
        p.size[i] = std::max(random.spread(_startSize, _startSizeVar), 0.0f);
    // The marker is compared exactly, and in that case no end size is drawn, so later draws shift
    // in the sequence. Otherwise growing from 10 to 30 over 4 seconds gives 5 per second.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        for (int i = start; i < end; ++i)
            p.deltaSize[i] = 0.0f;
    } else {
        for (int i = start; i < end; ++i)
            p.deltaSize[i] = (std::max(random.spread(_endSize, _endSizeVar), 0.0f) - p.size[i]) / p.timeToLive[i];
    }

    for (int i = start; i < end; ++i)
        p.rotation[i] = random.spread(_startSpin, _startSpinVar);
    // The end spin is an angle to reach, not a speed: from 0 to 360 degrees in 2 seconds is stored
    // as 180 per second.
    for (int i = start; i < end; ++i)
        p.deltaRotation[i] = (random.spread(_endSpin, _endSpinVar) - p.rotation[i]) / p.timeToLive[i];

    // The anchor is recorded once at emission, and posx and posy do not include it. Moving the
    // emitter later leaves the recorded value alone, which is what lets free and relative
    // particles stay behind.
    Vec2 origin;
    if (_positionType == PositionType::FREE)
        origin = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        origin = _position;
    for (int i = start; i < end; ++i) {
        p.startPosX[i] = origin.x;
        p.startPosY[i] = origin.y;
    }

    if (_emitterMode == Mode::GRAVITY) {
        for (int i = start; i < end; ++i)
            p.modeA.radialAccel[i] = random.spread(_modeA.radialAccel, _modeA.radialAccelVar);
        for (int i = start; i < end; ++i)
            p.modeA.tangentialAccel[i] = random.spread(_modeA.tangentialAccel, _modeA.tangentialAccelVar);
        for (int i = start; i < end; ++i) {
            const float a = degreesToRadians(random.spread(_angle, _angleVar));
            const float v = random.spread(_modeA.speed, _modeA.speedVar);
            p.modeA.dirX[i] = std::cos(a) * v;
            p.modeA.dirY[i] = std::sin(a) * v;
            // Replaces the start spin drawn above. The sign is reversed: a particle heading along
            // 90 degrees gets a rotation of -90.
            if (_modeA.rotationIsDir)
                p.rotation[i] = radiansToDegrees(-std::atan2(p.modeA.dirY[i], p.modeA.dirX[i]));
        }
    } else {
        for (int i = start; i < end; ++i)
            p.modeB.radius[i] = random.spread(_modeB.startRadius, _modeB.startRadiusVar);
        for (int i = start; i < end; ++i)
            p.modeB.angle[i] = degreesToRadians(random.spread(_angle, _angleVar));
        // Despite the array's name, the stored value is in radians per second, since update adds
        // it straight to an angle in radians. 180 degrees is stored as about 3.1416.
        for (int i = start; i < end; ++i)
            p.modeB.degreesPerSecond[i] =
                degreesToRadians(random.spread(_modeB.rotatePerSecond, _modeB.rotatePerSecondVar));
        // As with the end size, the exact marker skips the draw. Otherwise a radius going from 100
        // to 20 over 4 seconds changes by -20 per second.
        if (_modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS) {
            for (int i = start; i < end; ++i)
                p.modeB.deltaRadius[i] = 0.0f;
        } else {
            for (int i = start; i < end; ++i)
                p.modeB.deltaRadius[i] =
                    (random.spread(_modeB.endRadius, _modeB.endRadiusVar) - p.modeB.radius[i]) / p.timeToLive[i];
        }
    }
}

void ParticleSystem::stepWithoutTime()
{
    // A step of 0 ages and moves nothing, but it still removes particles whose life is already 0
    // and rewrites the quads.
    update(0.0f);
}

void ParticleSystem::update(float dt)
{
    ParticleData& p = _particleData;

    // Emission. A rate that is not a positive finite number emits nothing.
    if (_isActive && _emissionRate > 0.0f && std::isfinite(_emissionRate)) {
        // Despite its name, this is the time between two particles: 50 a second gives 0.02
        // seconds.
        const float rate = 1.0f / _emissionRate;
        const int limit = static_cast<int>(static_cast<float>(_totalParticles) * s_totalParticleCountFactor);
        // Time is not saved up while the emitter is full, so freed slots do not release a burst.
        // The negated comparison also resets a counter that has become NaN.
        if (_particleCount < limit) {
            _emitCounter += dt;
            if (!(_emitCounter >= 0.0f))
                _emitCounter = 0.0f;
        }
        const float room = static_cast<float>(std::max(limit - _particleCount, 0));
        const float due = _emitCounter / rate;
        // The minimum is taken as a float before the conversion, so a huge value cannot overflow
        // the int. At 0.02 seconds a particle, a counter of 0.05 makes 2.5 due: 2 are emitted and
        // about 0.01 carries over to the next step.
        const int n = static_cast<int>(std::min(room, std::isfinite(due) && due > 0.0f ? due : 0.0f));
        addParticles(n);
        // This is charged even when a paused emitter added nothing, so resuming does not release
        // the particles missed during the pause.
        _emitCounter -= rate * static_cast<float>(n);

        _elapsed += dt;
        // The comparison is strict and comes after the emission, so a duration of 0 still emits in
        // the step that ends it.
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
            stopEmission();
    }

    // Particles emitted in this step age with the rest, by the full dt.
    for (int i = 0; i < _particleCount; ++i)
        p.timeToLive[i] -= dt;

    // Removal: the last live particle fills the slot of a dead one, and the
    // slot is looked at again since that particle may be dead too.
    for (int i = 0; i < _particleCount;) {
        if (p.timeToLive[i] > 0.0f) {
            ++i;
            continue;
        }
        const int last = _particleCount - 1;
        if (_batchNode) {
            // Slot i keeps its quad; the quad of the vacated last slot goes.
            const unsigned int kept = p.atlasIndex[i];
            const unsigned int vacated = p.atlasIndex[last];
            // The atlas index counts from the emitter's first quad. If slot 1 of 5 dies and the
            // emitter starts at quad 100, quad 104 is hidden and the particle from slot 4
            // continues in quad 101.
            _batchNode->disableParticle(_atlasIndex + static_cast<int>(vacated));
            if (i != last)
                p.copyParticle(i, last);
            // copyParticle has overwritten this index with that of the last slot. Restoring it
            // keeps two slots from sharing a quad.
            p.atlasIndex[i] = kept;
            p.atlasIndex[last] = vacated;
        } else if (i != last) {
            p.copyParticle(i, last);
        }
        --_particleCount;

        // An active emitter may be empty for a moment and emit again, so emission must have
        // stopped as well. The return skips motion and quads, since nothing is left to draw.
        if (_particleCount == 0 && _isAutoRemoveOnFinish && !_isActive) {
            unscheduleUpdate();
            if (_parent) {
                // Kept alive until the frame ends: the caller is still in
                // this update.
                retain();
                _parent->removeChild(this, true);
                autorelease();
            }
            return;
        }
    }

    if (_emitterMode == Mode::GRAVITY) {
        const float flip = static_cast<float>(_yCoordFlipped);
        for (int i = 0; i < _particleCount; ++i) {
            Vec2 radial(p.posx[i], p.posy[i]);
            const float length = radial.getLength();
            // A particle at the source has no direction away from it. The zero vector avoids a
            // division by zero and leaves gravity as its sole acceleration.
            if (length >= 2e-37f)
                radial = radial * (1.0f / length);
            else
                radial = Vec2::ZERO;
            const float a = p.modeA.radialAccel[i];
            const float t = p.modeA.tangentialAccel[i];
            // The tangential direction is the radial one turned a quarter counterclockwise: at
            // (10, 0) a tangential acceleration of 5 acts along (0, 5). The velocity is updated
            // first, and the position then moves by the new velocity.
            p.modeA.dirX[i] += (_modeA.gravity.x + radial.x * a - radial.y * t) * dt;
            p.modeA.dirY[i] += (radial.y * a + radial.x * t + _modeA.gravity.y) * dt;
            p.posx[i] += p.modeA.dirX[i] * dt * flip;
            p.posy[i] += p.modeA.dirY[i] * dt * flip;
        }
    } else {
        const float flip = static_cast<float>(_yCoordFlipped);
        for (int i = 0; i < _particleCount; ++i)
            p.modeB.angle[i] += p.modeB.degreesPerSecond[i] * dt;
        for (int i = 0; i < _particleCount; ++i)
            p.modeB.radius[i] += p.modeB.deltaRadius[i] * dt;
        // The position is computed afresh from angle and radius, so the source position and its
        // variance drawn at emission have no effect in this mode. Angle 0 with radius 10 lies at
        // (-10, 0).
        for (int i = 0; i < _particleCount; ++i) {
            p.posx[i] = -std::cos(p.modeB.angle[i]) * p.modeB.radius[i];
            p.posy[i] = -std::sin(p.modeB.angle[i]) * p.modeB.radius[i] * flip;
        }
    }

    // No clamping is needed beyond rounding: both end colours were limited to 0 to 1 at emission,
    // and the particles left here have not yet reached the end of their lives.
    for (int i = 0; i < _particleCount; ++i) {
        p.colorR[i] += p.deltaColorR[i] * dt;
        p.colorG[i] += p.deltaColorG[i] * dt;
        p.colorB[i] += p.deltaColorB[i] * dt;
        p.colorA[i] += p.deltaColorA[i] * dt;
    }
    for (int i = 0; i < _particleCount; ++i)
        p.size[i] = std::max(p.size[i] + p.deltaSize[i] * dt, 0.0f);
    for (int i = 0; i < _particleCount; ++i)
        p.rotation[i] += p.deltaRotation[i] * dt;

    // The quads are rewritten even for a hidden or batched emitter. The upload is skipped for a
    // batched one because its quads live in the batch's atlas.
    refreshParticleQuads();
    if (_visible && !_batchNode)
        uploadParticleQuads();
}

void ParticleSystem::restartEmission()
{
    _isActive = true;
    _elapsed = 0.0f;
    // Particles are marked rather than dropped, so that update's removal step also hides their
    // quads in a batch.
    for (int i = 0; i < _particleCount; ++i)
        _particleData.timeToLive[i] = 0.0f;
}

void ParticleSystem::stopEmission()
{
    _isActive = false;
    // Elapsed time is set to the full duration even when stopped early. Clearing the counter keeps
    // a leftover fraction from counting towards a later restart.
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

bool ParticleSystem::isAdditiveBlend() const
{
    return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE;
}

void ParticleSystem::setAdditiveBlend(bool additive)
{
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
    updateBlendFunc();
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    if (_texture == texture)
        return;
    // The texture must be in place before updateBlendFunc runs, as that reads its alpha kind from
    // _texture.
    assignRetained(_texture, texture);
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blendFunc == blendFunc)
        return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc()
{
    if (!_texture)
        return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        // The switch to straight alpha goes one way. If a premultiplied texture follows, the
        // function keeps GL_SRC_ALPHA and the branch below applies, with drawnBlendFunc turning
        // the source factor back into GL_ONE.
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else if (weighsPremultipliedByAlpha()) {
        _opacityModifyRGB = true;
    }
}

bool ParticleSystem::weighsPremultipliedByAlpha() const
{
    return _texture && _texture->hasPremultipliedAlpha() && _blendFunc.src == GL_SRC_ALPHA;
}

BlendFunc ParticleSystem::drawnBlendFunc() const
{
    // The substitution is made on a copy, so getBlendFunc and isAdditiveBlend keep reporting the
    // stored function.
    return weighsPremultipliedByAlpha() ? BlendFunc{GL_ONE, _blendFunc.dst} : _blendFunc;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    // A batch may be set before the arrays exist: nothing is numbered then, and
    // initWithParticleCapacity does it once they are allocated.
    _batchNode = batchNode;
    if (batchNode)
        numberAtlasIndices();
}

}  // namespace gx
