// Quads of one texture kept in GL buffers and drawn in one call.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/Types.h"

namespace gx {

class Texture2D;

// Many textured quads sharing one texture: a CPU array of quads mirrored in
// one GL vertex buffer, with a fixed index buffer of two triangles per quad
// slot. Owners edit quads in place; the atlas uploads them again when it
// next draws. Any run of quads is drawn with one glDrawElements.
//
// Quads are indexed with 16-bit indices, so an atlas holds at most
// MAX_CAPACITY quads. Operations on slots outside the capacity are refused
// with a log line. Main (GL) thread only.
class TextureAtlas : public Ref {
public:
    // The most quads whose vertices 16-bit indices can reach.
    static constexpr int64_t MAX_CAPACITY = 65536 / 4;

    TextureAtlas();
    ~TextureAtlas() override;

    // "<TextureAtlas | totalQuads = %d>"
    virtual std::string getDescription() const;

    // Takes the texture (retained) and makes room for `capacity` quads,
    // all zero. False, with the atlas left empty, when memory runs out or
    // the capacity is above MAX_CAPACITY.
    bool initWithTexture(Texture2D* texture, int64_t capacity);

    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture);

    int64_t getTotalQuads() const { return _totalQuads; }
    int64_t getCapacity() const { return _capacity; }

    // The quad array; marks the atlas dirty since the caller may edit it.
    V3F_C4B_T2F_Quad* getQuads();

    // Copies `quad` into slot `index`; the total grows to cover it. Inline:
    // a batch node runs it for every moved sprite.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index)
    {
        if (!quad || index < 0 || index >= _capacity) {
            refuseQuadUpdate(index);
            return;
        }
        _quads[index] = *quad;
        if (_totalQuads <= index)
            _totalQuads = index + 1;
        _dirty = true;
    }
    // Moves the quads from `index` up by one slot and puts `quad` there.
    // Refused when the atlas is full.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    // Moves the quads after `index` down by one slot.
    void removeQuadAtIndex(int64_t index);
    // Total 0; the quads stay allocated.
    void removeAllQuads();
    // Adds `amount` to the total (the caller fills the slots).
    void increaseTotalQuadsWith(int64_t amount);

    // Grows or shrinks the room (the total is cut to it; new slots are
    // zero). False when memory runs out, which empties the atlas, and for a
    // capacity above MAX_CAPACITY, which changes nothing.
    bool resizeCapacity(int64_t newCapacity);

    // Draws every quad in use.
    void drawQuads();
    // Draws `numberOfQuads` quads from slot `start`, uploading the quads
    // first when they changed. The caller has made the program current and
    // set the uniforms and the blend function.
    void drawQuadRange(int64_t numberOfQuads, int64_t start);

    // GL object names, for tests and debugging.
    GLuint getVAO() const { return _VAOname; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }
    GLuint getIndexBuffer() const { return _buffersVBO[1]; }
    bool isDirty() const { return _dirty; }
    const GLushort* getIndices() const { return _indices; }

protected:
    // Logs an update outside the capacity.
    void refuseQuadUpdate(int64_t index) const;
    void fillIndices();
    void createBuffersWithVAO();
    void uploadBuffers();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    int64_t _totalQuads = 0;
    int64_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

}  // namespace gx
