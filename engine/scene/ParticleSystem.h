// Particle emitters: creation from property lists, emission and motion.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Types.h"
#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "foundation/Vector.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace gx {

class ParticleBatchNode;
class Texture2D;

// Something that can be started and stopped.
class PlayableProtocol {
public:
    virtual ~PlayableProtocol() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
};

// The particles of one emitter as a structure of arrays: one 32-bit value
// per particle in each of 26 arrays, allocated and freed together.
struct ParticleData {
    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;

    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;
    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;

    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;

    // Gravity mode.
    struct {
        float* dirX = nullptr;
        float* dirY = nullptr;
        float* radialAccel = nullptr;
        float* tangentialAccel = nullptr;
    } modeA;

    // Radius mode.
    struct {
        float* angle = nullptr;
        float* degreesPerSecond = nullptr;
        float* radius = nullptr;
        float* deltaRadius = nullptr;
    } modeB;

    // Particles the arrays hold.
    int maxCount = 0;

    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Allocates every array for `count` particles, zero-filled, replacing
    // what was there. False, with nothing allocated, when any allocation
    // fails.
    bool init(int count);
    void release();
    // Copies particle `from` into slot `to`, every array.
    void copyParticle(int to, int from);
    // Copies the first `count` particles of `other` into this one.
    void copyFrom(const ParticleData& other, int count);
    // Exchanges the arrays with `other`.
    void swap(ParticleData& other);
};

// An emitter node. It creates particles at a steady rate around its source
// position, moves, colours, scales and turns them every frame, and lets
// them die at the end of their life. Live particles are always packed in
// slots 0 .. count-1; a dying one is replaced by the last.
//
// Two ways of moving:
//  - GRAVITY: each particle starts with a speed along its angle and is
//    accelerated by gravity and by radial and tangential accelerations
//    about the source;
//  - RADIUS: each particle circles the source on a radius that moves from
//    the start radius to the end radius.
//
// Random values are drawn from a 32-bit linear congruential sequence that
// each addParticles call seeds with the C library's rand(), so seeding
// rand() with srand() makes emission reproducible.
//
// Emitters update only while in a running scene. Main thread only.
class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
public:
    enum class Mode : int {
        GRAVITY = 0,
        RADIUS = 1,
    };

    // Where particles are anchored once emitted.
    enum class PositionType : int {
        // In the world: moving the emitter leaves live particles behind.
        FREE = 0,
        // In the emitter's parent: moving the emitter leaves them behind,
        // moving the parent carries them.
        RELATIVE = 1,
        // In the emitter: they follow every move of the emitter.
        GROUPED = 2,
    };

    // Emits forever.
    static constexpr float DURATION_INFINITY = -1.0f;
    // As end size: every particle keeps its start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // As end radius: every particle keeps its start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // The most particles an emitter holds: all of them must fit in one quad
    // command.
    static constexpr int MAX_PARTICLES = 65536 / 6;
    // The capacity of init().
    static constexpr int DEFAULT_CAPACITY = 150;

    // The emitters that are in a running scene.
    static Vector<ParticleSystem*>& getAllParticleSystems();

    ~ParticleSystem() override;

    // initWithParticleCapacity(150).
    bool init() override;
    // Reads the property list `plistFile` (resolved through the search
    // paths) and sets the emitter up from it. False, with a log line, when
    // the file is missing or unreadable or its contents are unusable.
    virtual bool initWithFile(const std::string& plistFile);
    // Sets the emitter up from a particle property list's dictionary;
    // `dirname` ("" or ending with "/") is put before the texture file
    // name. False, with a log line, when the capacity is missing or out of
    // range, the emitter type is unknown or the embedded image is unusable.
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    // Room for `numberOfParticles` (1 to MAX_PARTICLES), active, gravity
    // mode, free positions.
    virtual bool initWithParticleCapacity(int numberOfParticles);

    // Adds up to `count` particles (no more than there is room for); none
    // while emission is paused.
    void addParticles(int count);

    // One step: emission, ageing, removal of the dead, motion, then the
    // quads.
    void update(float dt) override;
    // update(0).
    virtual void stepWithoutTime();
    // Rewrites the quads from the particles; nothing here.
    virtual void refreshParticleQuads() {}
    // Hands the quads to the GPU; nothing here.
    virtual void uploadParticleQuads() {}

    void onEnter() override;
    void onExit() override;

    // --- Emission ---

    // Emission on again from elapsed 0; live particles die at the next
    // update.
    virtual void restartEmission();
    // No more particles; the live ones finish their lives.
    virtual void stopEmission();
    // True while emitting (until stopped or the duration runs out).
    virtual bool isEmitting() const { return _isActive; }
    // While paused no particles are added; live ones go on moving.
    virtual bool isEmissionPaused() const { return _paused; }
    virtual void pauseEmission() { _paused = true; }
    virtual void resumeEmission() { _paused = false; }
    void start() override { restartEmission(); }
    void stop() override { stopEmission(); }

    // Removes the emitter from its parent once emission has stopped and the
    // last particle is gone.
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // --- Gravity mode ---

    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& gravity) { _modeA.gravity = gravity; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float speed) { _modeA.speed = speed; }
    virtual float getSpeedVar() const { return _modeA.speedVar; }
    virtual void setSpeedVar(float speedVar) { _modeA.speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAccel(float value) { _modeA.tangentialAccel = value; }
    virtual float getTangentialAccelVar() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVar(float value) { _modeA.tangentialAccelVar = value; }
    virtual float getRadialAccel() const { return _modeA.radialAccel; }
    virtual void setRadialAccel(float value) { _modeA.radialAccel = value; }
    virtual float getRadialAccelVar() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVar(float value) { _modeA.radialAccelVar = value; }
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool value) { _modeA.rotationIsDir = value; }

    // --- Radius mode ---

    virtual float getStartRadius() const { return _modeB.startRadius; }
    virtual void setStartRadius(float value) { _modeB.startRadius = value; }
    virtual float getStartRadiusVar() const { return _modeB.startRadiusVar; }
    virtual void setStartRadiusVar(float value) { _modeB.startRadiusVar = value; }
    virtual float getEndRadius() const { return _modeB.endRadius; }
    virtual void setEndRadius(float value) { _modeB.endRadius = value; }
    virtual float getEndRadiusVar() const { return _modeB.endRadiusVar; }
    virtual void setEndRadiusVar(float value) { _modeB.endRadiusVar = value; }
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _modeB.rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _modeB.rotatePerSecondVar = degrees; }

    // --- Blending and texture ---

    // True with (GL_SRC_ALPHA, GL_ONE).
    virtual bool isAdditiveBlend() const;
    // True: (GL_SRC_ALPHA, GL_ONE). False: the blending that suits the
    // texture (premultiplied without one). Opacity-modifies-RGB follows.
    virtual void setAdditiveBlend(bool additive);
    void setBlendAdditive(bool additive) { setAdditiveBlend(additive); }

    Texture2D* getTexture() const override { return _texture; }
    // Retains the new texture and adapts the blending to it.
    void setTexture(Texture2D* texture) override;
    // Adapts the blending only when the function changes.
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // --- Batching ---

    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // Not retained. Numbers the atlas indices when set.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    // The first quad of this emitter in the batch atlas.
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }

    // --- Capacity ---

    virtual int getTotalParticles() const { return _totalParticles; }
    // setParticleCapacity.
    virtual void setTotalParticles(int count) { setParticleCapacity(count); }
    // Room for `count` particles (1 to MAX_PARTICLES; grows the storage
    // when needed, keeping the old one when memory runs out); the emission
    // rate becomes count / life and the emission restarts.
    virtual void setParticleCapacity(int count);
    int getParticleCount() const { return _particleCount; }
    int getAllocatedParticles() const { return _allocatedParticles; }

    // --- Settings ---

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getElapsed() const { return _elapsed; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spinVar) { _startSpinVar = spinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spinVar) { _endSpinVar = spinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    // 1 or -1; multiplies the motion.
    int getYFlip() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    // The full path of the property list the emitter was read from.
    const std::string& getPlistFile() const { return _plistFile; }
    // Whether the "sourcePosition" of a property list becomes the node's
    // position (true) or the source position.
    bool getSourcePositionSetsNodePosition() const { return _sourcePositionSetsNodePosition; }
    void setSourcePositionSetsNodePosition(bool value) { _sourcePositionSetsNodePosition = value; }

    // The particles, for the quad writers and for inspection.
    const ParticleData& getParticleData() const { return _particleData; }

protected:
    ParticleSystem();

    // Adapts opacity-modifies-RGB, and the default blend function, to the
    // texture's alpha. With a premultiplied texture, a function that weighs
    // the source by its alpha (GL_SRC_ALPHA: additive blending, the blending
    // for straight alpha) has opacity modify RGB too: see drawnBlendFunc.
    virtual void updateBlendFunc();
    // The blend function the particles are drawn with: the one given, but
    // with a premultiplied texture a source factor GL_SRC_ALPHA is GL_ONE.
    // The colours already carry their alpha; weighed by it again, what is
    // translucent would be drawn as if its alpha were squared.
    BlendFunc drawnBlendFunc() const;
    // The texture is premultiplied and the blend function weighs the source
    // by its alpha all the same.
    bool weighsPremultipliedByAlpha() const;

    // Moves the particles into arrays for `count` (> allocated). False,
    // nothing changed, when memory runs out.
    bool growParticleData(int count);
    // Atlas indices 0 .. total-1 in slot order.
    void numberAtlasIndices();
    // total / life, or 0 when life is not positive.
    void updateEmissionRateFromLife();
    // The texture named by the property list, else its embedded image.
    // False only when the embedded image cannot be used.
    bool loadTextureFromDictionary(const ValueMap& dictionary, const std::string& dirname);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;

    struct {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;

    struct {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;

    ParticleData _particleData;
    std::string _configName;
    float _emitCounter = 0.0f;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _paused = false;
    bool _sourcePositionSetsNodePosition = true;
};

}  // namespace gx
