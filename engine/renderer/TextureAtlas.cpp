/*
 * Keeps an array of quads on the CPU, mirrors it in a GL vertex buffer and draws runs of it as
 * indexed triangles. initWithTexture must succeed first, since it allocates both arrays and
 * creates the GL buffers that later draws upload into. Edits touch only the CPU array and set
 * _dirty; drawQuadRange then uploads the quads in use once and clears the flag, so many edits
 * between two draws cost one upload. The index data depends on the capacity alone and is sent
 * again only when that changes. Where vertex array objects exist, the attribute setup is recorded
 * once, otherwise it is repeated at each draw.
 */
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace gx {

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas()
{
    std::free(_quads);
    std::free(_indices);
    // One call covers both names, as glDeleteBuffers ignores a name of 0.
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    if (_VAOname && GLExt::hasVertexArrayObject()) {
        GLExt::deleteVertexArraysOES(1, &_VAOname);
        GL::bindVAO(0);
    }
    if (_texture)
        _texture->release();
}

std::string TextureAtlas::getDescription() const
{
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Retains before releasing, so that setting the texture already held cannot drop its last
    // reference in between.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, int64_t capacity)
{
    // Four vertices per quad make 16384 quads use vertices 0 to 65535, the full range of a
    // GLushort index.
    if (capacity < 0 || capacity > MAX_CAPACITY) {
        log("TextureAtlas: a capacity of %lld quads is outside 0 to %lld", static_cast<long long>(capacity),
            static_cast<long long>(MAX_CAPACITY));
        return false;
    }

    // A second init starts over.
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;

    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);

    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(static_cast<size_t>(capacity) * kQuadBytes));
    _indices = static_cast<GLushort*>(std::malloc(static_cast<size_t>(capacity) * kIndexBytesPerQuad));
    // malloc may return null for a size of zero, so a null array counts as a failure only when
    // room was asked for. An atlas of capacity 0 is valid and can grow later through
    // resizeCapacity.
    if ((!_quads || !_indices) && capacity > 0) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        setTexture(nullptr);
        return false;
    }

    if (_quads)
        std::memset(static_cast<void*>(_quads), 0, static_cast<size_t>(capacity) * kQuadBytes);
    if (_indices)
        std::memset(_indices, 0, static_cast<size_t>(capacity) * kIndexBytesPerQuad);
    fillIndices();

    if (GLExt::hasVertexArrayObject()) {
        createBuffersWithVAO();
    } else {
        // Buffer names from an earlier init are used again; only their storage is replaced.
        if (!_buffersVBO[0])
            glGenBuffers(2, _buffersVBO);
        uploadBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::fillIndices()
{
    fillQuadIndices(_indices, static_cast<size_t>(_capacity));
}

void TextureAtlas::createBuffersWithVAO()
{
    if (!_VAOname)
        GLExt::genVertexArraysOES(1, &_VAOname);
    // The vertex array object has to be bound before the attribute and index buffer calls below,
    // because it records them. Drawing then needs only this one bind.
    GL::bindVAO(_VAOname);

    if (!_buffersVBO[0])
        glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kQuadBytes), _quads,
                 GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // Attribute pointers refer to whatever buffer is bound to GL_ARRAY_BUFFER at this moment, so
    // the vertex buffer must already be bound.
    GL::setQuadAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);

    // Unbinds the vertex array object before the index buffer. The GL_ELEMENT_ARRAY_BUFFER binding
    // is part of its state, so the other order would leave it without indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::uploadBuffers()
{
    // With a vertex array object still bound, the index buffer binds below would change its
    // recorded state. The buffer names stay the same, so its attribute pointers remain valid after
    // the storage is replaced.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kQuadBytes), _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // Marked before the caller writes anything. A pointer kept across a draw does not set the flag
    // again, and resizeCapacity may move the array, so fetch it anew for each round of edits.
    _dirty = true;
    return _quads;
}

void TextureAtlas::refuseQuadUpdate(int64_t index) const
{
    log("TextureAtlas: updateQuad at %lld outside a capacity of %lld", static_cast<long long>(index),
        static_cast<long long>(_capacity));
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index)
{
    // An index equal to the total is allowed and appends.
    if (!quad || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        log("TextureAtlas: insertQuad at %lld refused (%lld of %lld quads in use)", static_cast<long long>(index),
            static_cast<long long>(_totalQuads), static_cast<long long>(_capacity));
        return;
    }
    // With 5 quads and index 2, moved is 3: slots 2 to 4 go to 3 to 5. The ranges overlap, hence
    // memmove.
    const int64_t moved = _totalQuads - index;
    _totalQuads += 1;
    if (moved > 0)
        std::memmove(static_cast<void*>(_quads + index + 1), _quads + index, static_cast<size_t>(moved) * kQuadBytes);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(int64_t index)
{
    if (index < 0 || index >= _totalQuads || index >= _capacity) {
        log("TextureAtlas: removeQuadAtIndex %lld outside the %lld quads in use", static_cast<long long>(index),
            static_cast<long long>(_totalQuads));
        return;
    }
    // The total can exceed the capacity through increaseTotalQuadsWith, so the smaller of the two
    // bounds the move. With 5 quads and index 2, moved is 2: slots 3 and 4 go to 2 and 3.
    const int64_t moved = std::min(_totalQuads, _capacity) - index - 1;
    if (moved > 0)
        std::memmove(static_cast<void*>(_quads + index), _quads + index + 1, static_cast<size_t>(moved) * kQuadBytes);
    _totalQuads -= 1;
    _dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    // _dirty can stay as it is, because drawQuads returns before any upload while the total is 0.
    _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(int64_t amount)
{
    // Not checked against the capacity, which is why removal and upload take the smaller of the
    // two.
    _totalQuads += amount;
}

bool TextureAtlas::resizeCapacity(int64_t newCapacity)
{
    if (newCapacity == _capacity)
        return true;
    if (newCapacity < 0 || newCapacity > MAX_CAPACITY) {
        log("TextureAtlas: a capacity of %lld quads is outside 0 to %lld", static_cast<long long>(newCapacity),
            static_cast<long long>(MAX_CAPACITY));
        return false;
    }

    const int64_t oldCapacity = _capacity;
    // Shrinking drops the quads at the end: a total of 8 cut to a capacity of 5 leaves 5.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    // Handled apart because realloc with a size of zero has no dependable result.
    if (newCapacity == 0) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        uploadBuffers();
        _dirty = true;
        return true;
    }

    const size_t quadBytes = static_cast<size_t>(newCapacity) * kQuadBytes;
    const size_t indexBytes = static_cast<size_t>(newCapacity) * kIndexBytesPerQuad;

    V3F_C4B_T2F_Quad* quads = nullptr;
    if (_quads) {
        quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(static_cast<void*>(_quads), quadBytes));
        if (quads) {
            // realloc has taken over the old block. Clearing the member keeps the failure path
            // below from freeing it a second time; when realloc fails, the member still owns the
            // block.
            _quads = nullptr;
            // realloc leaves added bytes undefined. Growing from 4 to 10 clears slots 4 to 9.
            if (newCapacity > oldCapacity)
                std::memset(static_cast<void*>(quads + oldCapacity), 0,
                            static_cast<size_t>(newCapacity - oldCapacity) * kQuadBytes);
        }
    } else {
        quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(newCapacity), kQuadBytes));
    }

    GLushort* indices = nullptr;
    if (_indices) {
        indices = static_cast<GLushort*>(std::realloc(_indices, indexBytes));
        if (indices)
            _indices = nullptr;
    } else {
        indices = static_cast<GLushort*>(std::calloc(static_cast<size_t>(newCapacity), kIndexBytesPerQuad));
    }

    if (!quads || !indices) {
        // What is left of the old arrays goes too: the atlas is empty.
        std::free(quads);
        std::free(indices);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }

    _quads = quads;
    _indices = indices;
    // Slots added by growing have no indices yet, so the whole table is written again before the
    // upload.
    fillIndices();
    uploadBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads()
{
    drawQuadRange(_totalQuads, 0);
}

void TextureAtlas::drawQuadRange(int64_t numberOfQuads, int64_t start)
{
    if (numberOfQuads == 0)
        return;
    // The limit is the capacity, not the total.
    if (numberOfQuads < 0 || start < 0 || start + numberOfQuads > _capacity) {
        log("TextureAtlas: cannot draw %lld quads from %lld of a capacity of %lld",
            static_cast<long long>(numberOfQuads), static_cast<long long>(start), static_cast<long long>(_capacity));
        return;
    }

    GL::bindTexture2D(_texture);

    // What is uploaded never reaches beyond the quad array.
    const int64_t uploaded = std::max<int64_t>(0, std::min(_totalQuads, _capacity));
    const auto uploadBytes = static_cast<GLsizeiptr>(static_cast<size_t>(uploaded) * kQuadBytes);
    // With an index buffer bound, glDrawElements reads this pointer argument as a byte offset into
    // that buffer. Drawing 3 quads from slot 2 skips two quads' worth of indices and reads 18.
    const auto indexOffset =
        reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(start) * kIndexBytesPerQuad);
    const auto indexCount = static_cast<GLsizei>(numberOfQuads * 6);

    if (_VAOname && GLExt::hasVertexArrayObject()) {
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Orphans the old storage so that the driver need not wait for
            // draws still reading it.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kQuadBytes),
                         nullptr, GL_DYNAMIC_DRAW);
            void* mapped = GLExt::hasMapBuffer() && uploadBytes > 0
                               ? GLExt::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)
                               : nullptr;
            if (mapped) {
                std::memcpy(mapped, _quads, static_cast<size_t>(uploadBytes));
                GLExt::unmapBufferOES(GL_ARRAY_BUFFER);
            } else if (uploadBytes > 0) {
                // Used when buffers cannot be mapped or mapping failed.
                glBufferSubData(GL_ARRAY_BUFFER, 0, uploadBytes, _quads);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        GL::bindVAO(0);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            // Overwrites the start of storage that uploadBuffers has already sized to the
            // capacity.
            if (uploadBytes > 0)
                glBufferSubData(GL_ARRAY_BUFFER, 0, uploadBytes, _quads);
            _dirty = false;
        }
        GL::setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts six indices per quad, not its four stored corners.
        renderer->addDrawnVertices(numberOfQuads * 6);
    }
}

}  // namespace gx
