// An emitter that draws each particle as one textured quad.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "renderer/QuadCommand.h"
#include "scene/ParticleSystem.h"

namespace gx {

// Writes one quad per live particle (a square of the particle's size, turned
// by its rotation, in its colour) and draws them all with one quad command.
// The quads show the whole texture, or the rect given to
// setTextureWithRect. A copy of the quads is kept in the emitter's own GL
// vertex buffer, refreshed after every update while visible.
//
// Main (GL) thread only.
class ParticleSystemQuad : public ParticleSystem {
public:
    // An autoreleased emitter read from the particle property list, or null
    // (logged) when the file is missing or unusable.
    static ParticleSystemQuad* create(const std::string& plistFile);
    // An autoreleased emitter with room for `numberOfParticles` and nothing
    // set, or null.
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>"
    std::string getDescription() const override;

    bool initWithParticleCapacity(int numberOfParticles) override;

    // Draws `rect` (points) of `texture`. The same texture again only
    // changes the rect.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // The whole texture.
    void setTexture(Texture2D* texture) override;
    void setParticleCapacity(int count) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    void refreshParticleQuads() override;
    void uploadParticleQuads() override;

    // One quad command for the live particles; nothing without any, or when
    // a batch node draws them.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // The quads (null while batched).
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }

protected:
    ParticleSystemQuad();

    // Gives every quad the texture coordinates of `rect` (points).
    void setQuadTexCoords(const Rect& rect);
    // Indices 4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1 for every allocated particle.
    void fillIndices();
    // (Re)creates the GL buffers (and vertex-array object) from the quads.
    void setupBuffers();
    void deleteBuffers();
    // Zero-filled quads and indices for `count` particles, replacing the
    // old ones only when both allocations succeed.
    bool allocateQuads(int count);
    void freeQuads();

    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    // Quads (and index sextets) allocated.
    int _quadCapacity = 0;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;
};

}  // namespace gx
