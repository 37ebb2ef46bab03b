/*
 * Turns the particle arrays kept by the base emitter into rotated, coloured, textured quads. The
 * quads live either in the emitter's own heap array, mirrored in a GL vertex buffer, or in a batch
 * node's atlas from _atlasIndex on; setBatchNode moves the emitter between the two.
 * refreshParticleQuads rewrites corners and colours, uploadParticleQuads copies the own array to
 * GL, and draw queues a command over that array. Texture coordinates are written separately by
 * setQuadTexCoords, so they have to be set again whenever the quads are reallocated.
 */
#include "scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/MathBase.h"
#include "foundation/StringUtils.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/ParticleBatchNode.h"

namespace gx {

namespace {

// A colour channel (0..1, possibly a little outside) as a byte.
uint8_t channelByte(float value)
{
    const float scaled = value * 255.0f;
    // The negated test also catches NaN, whose conversion to an integer would be undefined. Values
    // in range are truncated: 0.5 gives 127.5, stored as 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return autoreleasedOrNull(emitter, emitter && emitter->initWithFile(plistFile));
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return autoreleasedOrNull(emitter, emitter && emitter->initWithParticleCapacity(numberOfParticles));
}

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad()
{
    freeQuads();
    deleteBuffers();
}

std::string ParticleSystemQuad::getDescription() const
{
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

bool ParticleSystemQuad::initWithParticleCapacity(int numberOfParticles)
{
    if (!ParticleSystem::initWithParticleCapacity(numberOfParticles))
        return false;
    if (!allocateQuads(numberOfParticles)) {
        log("ParticleSystemQuad: out of memory for %d quads", numberOfParticles);
        freeQuads();
        return false;
    }
    // Indices are filled before setupBuffers, which uploads both arrays as they stand.
    fillIndices();
    setupBuffers();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocateQuads(int count)
{
    // Both blocks are obtained before a member changes, so a failure leaves the current quads,
    // indices and capacity intact. The zero fill also sets each corner's z, which
    // refreshParticleQuads does not write.
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(count), kQuadBytes));
    auto* indices = static_cast<GLushort*>(std::calloc(static_cast<size_t>(count), kIndexBytesPerQuad));
    if (!quads || !indices) {
        std::free(quads);
        std::free(indices);
        return false;
    }
    freeQuads();
    _quads = quads;
    _indices = indices;
    _quadCapacity = count;
    return true;
}

void ParticleSystemQuad::freeQuads()
{
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    // Dropping the capacity with the pointers makes loops bounded by it do nothing once the arrays
    // are gone.
    _quadCapacity = 0;
}

void ParticleSystemQuad::fillIndices()
{
    // Indices are 16 bits wide, so quad 16383 is the last one they can address (4 * 16383 + 3 =
    // 65535).
    fillQuadIndices(_indices, static_cast<size_t>(_quadCapacity));
}

void ParticleSystemQuad::deleteBuffers()
{
    if (_buffersVBO[0] || _buffersVBO[1]) {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname) {
        if (GLExt::hasVertexArrayObject()) {
            GL::bindVAO(0);
            GLExt::deleteVertexArraysOES(1, &_VAOname);
        }
        _VAOname = 0;
    }
}

void ParticleSystemQuad::setupBuffers()
{
    // Makes the call repeatable: overwriting live names without deleting them would leak the GL
    // objects.
    deleteBuffers();
    const int count = std::min(_totalParticles, _quadCapacity);
    const bool vao = GLExt::hasVertexArrayObject();
    if (vao) {
        GLExt::genVertexArraysOES(1, &_VAOname);
        GL::bindVAO(_VAOname);
    }
    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    if (vao) {
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        // Reads two of the three position floats; the shader sees z as 0. The call also captures
        // the buffer bound to GL_ARRAY_BUFFER, so the bind above has to come first.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);

    // The vertex-array object is unbound before the index buffer because the element array binding
    // is part of its state; binding 0 while it is current would detach the indices.
    if (vao)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    setTextureWithRect(texture, texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect());
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // Textures are compared by GL name, so the base setter is skipped for a second object with the
    // same name. A null on either side goes to the base.
    if (!_texture || !texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    setQuadTexCoords(rect);
}

void ParticleSystemQuad::setQuadTexCoords(const Rect& rect)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Rects come in points, texture sizes in pixels. With a scale factor of 2, a rect 32 points
    // wide is 64 pixels, which on a texture 128 pixels wide spans 0.5 of u.
    const Rect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);

    float wide = _texture ? static_cast<float>(_texture->getPixelsWide()) : rect.size.width;
    float high = _texture ? static_cast<float>(_texture->getPixelsHigh()) : rect.size.height;
    // Without a texture the rect's own size is the divisor and may be 0; dividing by 1 instead
    // keeps the coordinates finite.
    if (!(wide > 0.0f))
        wide = 1.0f;
    if (!(high > 0.0f))
        high = 1.0f;

    const float left = inPixels.origin.x / wide;
    const float top = inPixels.origin.y / high;
    const float right = left + inPixels.size.width / wide;
    const float bottom = top + inPixels.size.height / high;

    V3F_C4B_T2F_Quad* quads = _quads;
    int64_t count = _quadCapacity;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (!atlas || _atlasIndex < 0 || _atlasIndex >= atlas->getCapacity())
            return;
        quads = atlas->getQuads() + _atlasIndex;
        count = std::min<int64_t>(_totalParticles, atlas->getCapacity() - _atlasIndex);
    }
    for (int64_t i = 0; i < count; ++i) {
        // The rect's origin is its top edge and v grows downwards, so the bottom corners take the
        // larger v.
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::setParticleCapacity(int count)
{
    const bool grows = count > _allocatedParticles && count <= MAX_PARTICLES;
    // Allocation is tried before the base changes its counts, so after a failure the emitter
    // carries on at its old capacity. A batched emitter owns no quads and skips this.
    if (grows && !_batchNode && !allocateQuads(count)) {
        log("ParticleSystemQuad: out of memory for %d quads; keeping %d", count, _allocatedParticles);
        return;
    }
    ParticleSystem::setParticleCapacity(count);
    if (!grows)
        return;
    if (!_batchNode) {
        fillIndices();
        setupBuffers();
    }
    // The new quads start zeroed, so all of them need coordinates, not just the added ones.
    setQuadTexCoords(_texture ? Rect(Vec2::ZERO, _texture->getContentSize()) : Rect());
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    ParticleBatchNode* old = _batchNode;

    if (batchNode && !old) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // The sum is taken in 64 bits so that a large index plus count cannot wrap. Returning
        // before the base call leaves the emitter unbatched, still with its own quads.
        if (!atlas || _atlasIndex < 0 || _atlasIndex + static_cast<int64_t>(_totalParticles) > atlas->getCapacity()) {
            log("ParticleSystemQuad: the batch atlas has no room for %d quads at %d", _totalParticles, _atlasIndex);
            return;
        }
        ParticleSystem::setBatchNode(batchNode);
        // The current quads move into the atlas before the own array is freed, so the atlas slots
        // hold usable data ahead of the next refresh.
        const int count = std::min(_totalParticles, _quadCapacity);
        if (count > 0)
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads, count * kQuadBytes);
        freeQuads();
        deleteBuffers();
        return;
    }

    // Reached when leaving a batch, or when going from one batch node straight to another; the
    // latter copies no quads here.
    ParticleSystem::setBatchNode(batchNode);
    if (!batchNode) {
        if (!allocateQuads(_allocatedParticles)) {
            log("ParticleSystemQuad: out of memory for %d quads; nothing is drawn", _allocatedParticles);
            return;
        }
        fillIndices();
        // old is not null here, since equal pointers returned at the top. Setting the texture
        // after the allocation puts its coordinates in the new quads, and doing so before
        // setupBuffers gets them into the first upload.
        setTexture(old->getTexture());
        setupBuffers();
    }
}

void ParticleSystemQuad::refreshParticleQuads()
{
    if (_particleCount <= 0)
        return;

    Vec2 current;
    if (_positionType == PositionType::RELATIVE)
        current = _position;
    else if (_positionType == PositionType::FREE)
        current = convertToWorldSpace(Vec2::ZERO);

    V3F_C4B_T2F_Quad* quads = _quads;
    int64_t room = _quadCapacity;
    Vec2 base;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (!atlas || _atlasIndex < 0 || _atlasIndex >= atlas->getCapacity())
            return;
        quads = atlas->getQuads() + _atlasIndex;
        room = atlas->getCapacity() - _atlasIndex;
        // Batched quads are drawn by the batch node, so the emitter's own position has to be added
        // to the vertices.
        base = _position;
    }
    if (!quads)
        return;

    const ParticleData& p = _particleData;
    Vec3 p1;
    Mat4 worldToNode;
    if (_positionType == PositionType::FREE) {
        worldToNode = getWorldToNodeTransform();
        worldToNode.transformPoint(Vec3(current.x, current.y, 0.0f), &p1);
    }

    const int count = static_cast<int>(std::min<int64_t>(_particleCount, room));
    for (int i = 0; i < count; ++i) {
        Vec2 q(p.posx[i], p.posy[i]);
        if (_positionType == PositionType::RELATIVE) {
            // Cancels the emitter's movement since the particle was born. Born at x 10, with the
            // emitter now at 15 and a simulated offset of 2, the quad sits at 2 - (15 - 10) = -3
            // from the emitter, still 12 in an unscaled parent.
            q = q - (current - Vec2(p.startPosX[i], p.startPosY[i])) + base;
        } else if (_positionType == PositionType::FREE) {
            Vec3 p2;
            worldToNode.transformPoint(Vec3(p.startPosX[i], p.startPosY[i], 0.0f), &p2);
            // The same cancellation, but both points pass through the world-to-node matrix first,
            // so the difference is in the node's own units.
            q = q - Vec2(p1.x - p2.x, p1.y - p2.y) + base;
        } else {
            q = q + base;
        }

        const float half = p.size[i] * 0.5f;
        // The sign flips because rotation counts clockwise. With size 10 and rotation 90, cr is 0
        // and sr is -1, so the top left corner (-5, 5) lands at (5, 5).
        const float rho = degreesToRadians(-p.rotation[i]);
        const float cr = std::cos(rho);
        const float sr = std::sin(rho);
        auto place = [&](V3F_C4B_T2F& corner, float x, float y) {
            corner.vertices.x = q.x + x * cr - y * sr;
            corner.vertices.y = q.y + x * sr + y * cr;
        };
        V3F_C4B_T2F_Quad& quad = quads[i];
        place(quad.bl, -half, -half);
        place(quad.br, half, -half);
        place(quad.tr, half, half);
        place(quad.tl, -half, half);

        float r = p.colorR[i];
        float g = p.colorG[i];
        float b = p.colorB[i];
        const float a = p.colorA[i];
        // Premultiplies while the channels are still floats: white at alpha 0.5 is stored as 127
        // in all four bytes.
        if (_opacityModifyRGB) {
            r *= a;
            g *= a;
            b *= a;
        }
        const Color4B color(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
        quad.bl.colors = quad.br.colors = quad.tr.colors = quad.tl.colors = color;
    }
}

void ParticleSystemQuad::uploadParticleQuads()
{
    if (!_buffersVBO[0] || !_quads)
        return;
    // Covers dead particles' quads as well; those past _particleCount may hold old data, which
    // draw leaves out.
    const int count = std::min(_totalParticles, _quadCapacity);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_particleCount <= 0 || _batchNode || !_quads || !renderer)
        return;
    const ssize_t count = std::min(_particleCount, _quadCapacity);
    // The command gets a pointer to _quads, not the GL buffer, and is a member so that it outlives
    // this call.
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), drawnBlendFunc(), _quads, count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

}  // namespace gx
