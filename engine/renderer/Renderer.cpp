/*
 * Collects the frame's commands in render groups, then sorts and draws them starting from group 0;
 * group commands lead into the other groups. Triangles commands are not drawn at once but queued,
 * moved into world space in one staging array and drawn in runs of equal material, so anything
 * else that draws has to flush them first to keep the order. Mesh commands form batches of their
 * own that stay open from one command to the next. The default render-state block is updated
 * beside raw GL calls. Queued commands are held as bare pointers until render has emptied the
 * queues.
 */
#include "renderer/Renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Geometry.h"
#include "foundation/Log.h"
#include "foundation/Mat4.h"
#include "foundation/Prefetch.h"
#include "foundation/Types.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderState.h"
#include "renderer/RenderView.h"
#include "renderer/TrianglesCommand.h"

namespace gx {

namespace {

// Room for 500 runs at the start; the flush enlarges the list by 1.4, first to 700.
constexpr int kInitialBatchCapacity = 500;
// Commands and their vertices live in the nodes that queued them, far apart
// in memory: the flush asks for those a few commands ahead while it works on
// the current one, so that their cache misses overlap.
constexpr size_t kPrefetchAhead = 4;

void prefetchCommand(const RenderCommand* command)
{
    // Most queued commands are the nodes' triangles commands.
    prefetchBytes(command, 0, static_cast<int>(sizeof(TrianglesCommand)));
}

void prefetchVertices(const TrianglesCommand* command)
{
    // Four vertices cover one quad, the start of a longer command.
    if (const V3F_C4B_T2F* vertices = command->getVertices())
        prefetchBytes(vertices, 0, static_cast<int>(sizeof(V3F_C4B_T2F)) * 4);
}

// kQuadIndices repeated for every quad of the staging buffer, each quad's
// rebased onto its own four vertices.
const GLushort* quadIndexPattern()
{
    // Built on the first call and kept for the life of the process, so the returned pointer stays
    // valid. The first quad reads 0-1-2, 3-2-1 and the second 4-5-6, 7-6-5.
    static const std::vector<GLushort> pattern = [] {
        std::vector<GLushort> indices(static_cast<size_t>(Renderer::INDEX_VBO_SIZE));
        fillQuadIndices(indices.data(), indices.size() / 6);
        return indices;
    }();
    return pattern.data();
}

}  // namespace

Renderer::Renderer()
{
    _groupCommandManager = new (std::nothrow) GroupCommandManager(this);
    // Group 0 is the bottom of the stack and popGroup leaves it there, so addCommand can read the
    // top without checking for an empty stack.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _queuedTriangleCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    std::memset(_indices, 0, sizeof(_indices));

    _triBatchesToDrawCapacity = kInitialBatchCapacity;
    // Taken with malloc because the flush enlarges it with realloc; the destructor frees it to
    // match.
    _triBatchesToDraw =
        static_cast<TriBatchToDraw*>(std::malloc(sizeof(TriBatchToDraw) * static_cast<size_t>(kInitialBatchCapacity)));
    // A capacity of 0 makes each flush log and drop its commands instead of writing to a null
    // list.
    if (!_triBatchesToDraw)
        _triBatchesToDrawCapacity = 0;
}

Renderer::~Renderer()
{
    if (_groupCommandManager) {
        // The manager is reference counted and may outlive this release, so it is detached from
        // the renderer first.
        _groupCommandManager->detachRenderer();
        _groupCommandManager->release();
        _groupCommandManager = nullptr;
    }
    // The two buffer names exist only once initGLView has run; the quad index buffer is made
    // later, by the first flush of nothing but quads, and has its own check.
    if (_glViewAssigned)
        glDeleteBuffers(2, _buffersVBO);
    if (_quadIndexBuffer)
        glDeleteBuffers(1, &_quadIndexBuffer);
    std::free(_triBatchesToDraw);
    if (_buffersVAO && GLExt::hasVertexArrayObject()) {
        GLExt::deleteVertexArraysOES(1, &_buffersVAO);
        GL::bindVAO(0);
    }
}

// --- GL buffers -----------------------------------------------------------------

void Renderer::initGLView()
{
    // A second call would generate new names over the old ones and leak the buffers.
    if (_glViewAssigned)
        return;
    createGLBuffers();
    _glViewAssigned = true;
}

void Renderer::createGLBuffers()
{
    if (GLExt::hasVertexArrayObject())
        createGLBuffersWithVAO();
    else
        glGenBuffers(2, _buffersVBO);
}

void Renderer::createGLBuffersWithVAO()
{
    GLExt::genVertexArraysOES(1, &_buffersVAO);
    GL::bindVAO(_buffersVAO);

    glGenBuffers(2, _buffersVBO);
    // The vertex buffer has to be bound before the attribute pointers are set, because each
    // pointer captures the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    for (GLuint i = 0; i < 3; ++i)
        glEnableVertexAttribArray(i);
    GL::setQuadAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);

    // The vertex array goes first: the element buffer binding belongs to it, and unbinding that
    // buffer while the array is still bound would erase the binding from it.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- queues and groups -------------------------------------------------------------

void Renderer::addCommand(RenderCommand* command)
{
    if (!command)
        return;
    const int id = _commandGroupStack.back();
    // With an unknown group on top of the stack the command is dropped silently; pushGroup does
    // not check the id it is given.
    if (id < 0 || static_cast<size_t>(id) >= _renderGroups.size())
        return;
    _renderGroups[static_cast<size_t>(id)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    if (_commandGroupStack.size() > 1)
        _commandGroupStack.pop_back();
}

int Renderer::addRenderQueue()
{
    _renderGroups.emplace_back();
    // The id is the new group's index, so ids run from 1 upwards after the constructor's group 0.
    return static_cast<int>(_renderGroups.size()) - 1;
}

const RenderQueue* Renderer::getRenderQueue(int renderQueueID) const
{
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size())
        return nullptr;
    return &_renderGroups[static_cast<size_t>(renderQueueID)];
}

// --- frame ---------------------------------------------------------------------------

void Renderer::clear()
{
    // glClear respects the depth write mask, so with the mask off the depth buffer would keep its
    // old contents. Afterwards writes are off again, and the default block is told so.
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState())
        defaults->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable)
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // GL_LEQUAL lets a later fragment at the same depth replace an earlier one, so nodes lying
        // in one plane still cover each other in drawing order.
        glDepthFunc(GL_LEQUAL);
        if (defaults) {
            defaults->setDepthTest(true);
            defaults->setDepthFunction(GL_LEQUAL);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        if (defaults)
            defaults->setDepthTest(false);
    }
    // Remembered because the 3D lists change the depth switches; setup2DState brings this choice
    // back before each 2D list.
    _isDepthTestFor2D = enable;
}

void Renderer::render()
{
    if (_glViewAssigned) {
        // All groups are sorted before any is drawn, since a group command can enter another group
        // in the middle of a list. Commands queued during drawing are therefore not sorted in.
        for (RenderQueue& queue : _renderGroups)
            queue.sort();
        drawRenderQueue(0);
    }
    // Also done without a GL view: otherwise the lists would keep growing and hold pointers to
    // commands whose nodes may be gone by the next frame.
    resetQueues();
}

void Renderer::resetQueues()
{
    for (RenderQueue& queue : _renderGroups)
        queue.clear();
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::setup2DState()
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    // Depth test and depth writes go together for 2D: both on or both off, as setDepthTest chose.
    GL::enableOrDisable(GL_DEPTH_TEST, _isDepthTestFor2D);
    glDepthMask(_isDepthTestFor2D ? GL_TRUE : GL_FALSE);
    glEnable(GL_BLEND);
    GL::noteBlendEnabled(true);
    if (defaults) {
        defaults->setDepthTest(_isDepthTestFor2D);
        defaults->setDepthWrite(_isDepthTestFor2D);
        defaults->setBlend(true);
    }
    glDisable(GL_CULL_FACE);
    if (defaults)
        defaults->setCullFace(false);
}

void Renderer::drawRenderQueue(int renderQueueID)
{
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size())
        return;
    const size_t id = static_cast<size_t>(renderQueueID);
    // Each queue stores the switches in itself, so a nested group saves and restores its own copy
    // and the outer group goes on with the state it had set.
    _renderGroups[id].saveRenderState();

    static const RenderQueue::QUEUE_GROUP kOrder[] = {
        RenderQueue::GLOBALZ_NEG, RenderQueue::OPAQUE_3D, RenderQueue::TRANSPARENT_3D, RenderQueue::GLOBALZ_ZERO,
        RenderQueue::GLOBALZ_POS,
    };
    // Back to front: negative orders, opaque 3D, transparent 3D, 2D at order 0, then positive
    // orders. Opaque 3D comes before transparent so that the depth it writes can hide transparent
    // parts behind it.
    for (RenderQueue::QUEUE_GROUP group : kOrder) {
        if (_renderGroups[id].getSubQueueSize(group) == 0)
            continue;

        RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
        if (group == RenderQueue::OPAQUE_3D || group == RenderQueue::TRANSPARENT_3D) {
            const bool transparent = group == RenderQueue::TRANSPARENT_3D;
            glEnable(GL_DEPTH_TEST);
            // Transparent commands are tested against depth but do not write it, so one does not
            // cut out another that is drawn after it.
            glDepthMask(transparent ? GL_FALSE : GL_TRUE);
            GL::enableOrDisable(GL_BLEND, transparent);
            GL::noteBlendEnabled(transparent);
            glEnable(GL_CULL_FACE);
            if (defaults) {
                defaults->setDepthTest(true);
                defaults->setDepthWrite(!transparent);
                defaults->setBlend(transparent);
                defaults->setCullFace(true);
            }
        } else {
            setup2DState();
        }

        // By index: a command may queue further commands while it runs.
        for (size_t i = 0; i < _renderGroups[id].getSubQueueSize(group); ++i) {
            // Fetched anew on every turn, because a command queued by the previous one can make
            // the vector move its storage.
            const std::vector<RenderCommand*>& queue = _renderGroups[id].getSubQueue(group);
            if (i + kPrefetchAhead < queue.size())
                prefetchCommand(queue[i + kPrefetchAhead]);
            executeCommand(queue[i]);
        }
        // Triangles and mesh batches still pending belong to this list and must be drawn before
        // the next list, or the restore below, changes the GL state.
        flushBatches();
    }

    _renderGroups[id].restoreRenderState();
}

// Closes the batch through the mesh that was drawn into it last as its opener, and does nothing
// when no batch is open.
void Renderer::endMeshBatch()
{
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->endBatch();
        _lastBatchedMeshCommand = nullptr;
    }
}

// Triangles and an open mesh batch are never pending together: a mesh command draws the queued
// triangles first, and a triangles command ends the mesh batch first. The other known types flush
// both, so what was queued earlier is drawn earlier.
void Renderer::executeCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::CUSTOM_COMMAND:
        flushBatches();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flushBatches();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        flushBatches();
        // Draws the whole group at this point of the outer list, by recursion; an id out of range
        // draws nothing.
        drawRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueId());
        break;
    case RenderCommand::Type::MESH_COMMAND: {
        auto* mesh = static_cast<MeshDrawCommand*>(command);
        drawQueuedTriangles();
        // A mesh of the same material joins the open batch and skips the set-up. The batch is
        // remembered by the command that began it, whose material id is the one compared.
        if (!mesh->isSkipBatching() && _lastBatchedMeshCommand &&
            _lastBatchedMeshCommand->getMaterialId() == mesh->getMaterialId()) {
            mesh->drawInBatch();
            break;
        }
        endMeshBatch();
        if (mesh->isSkipBatching()) {
            // A mesh that skips batching draws by itself and leaves no batch open, so the next
            // mesh has to begin its own.
            mesh->execute();
        } else {
            mesh->beginBatch();
            mesh->drawInBatch();
            _lastBatchedMeshCommand = mesh;
        }
        break;
    }
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flushBatches();
        static_cast<PrimitiveDrawCommand*>(command)->execute();
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND: {
        endMeshBatch();
        auto* triangles = static_cast<TrianglesCommand*>(command);
        const int vertexCount = triangles->getVertexCount();
        const int indexCount = triangles->getIndexCount();
        // Each command has to fit the staging arrays by itself, because a command is not split
        // over two flushes. Missing vertices or indices are refused here too, so that
        // appendTriangles can read them unchecked.
        if (vertexCount < 0 || indexCount < 0 || vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE ||
            (vertexCount > 0 && !triangles->getVertices()) || (indexCount > 0 && !triangles->getIndices())) {
            log("Renderer: a triangles command of %d vertices and %d indices is refused: one command holds at most "
                "%d vertices and %d indices",
                vertexCount, indexCount, VBO_SIZE, INDEX_VBO_SIZE);
            break;
        }
        if (indexCount == 0)
            break;  // nothing to draw
        // Flushes when this command would overfill either array. The flush sets both totals to 0,
        // and the command then starts the next load.
        if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE)
            drawQueuedTriangles();
        // Only the pointer is queued; the vertices are read at the flush, and until then the two
        // counters hold the totals they will need.
        _queuedTriangleCommands.push_back(triangles);
        _filledVertex += vertexCount;
        _filledIndex += indexCount;
        break;
    }
    default:
        break;
    }
}

void Renderer::flushBatches()
{
    drawQueuedTriangles();
    endMeshBatch();
}

void Renderer::appendTriangles(const TrianglesCommand* command)
{
    const int vertexCount = command->getVertexCount();
    const int indexCount = command->getIndexCount();
    const V3F_C4B_T2F* in = command->getVertices();
    // Vertices go behind those of earlier commands; the counters move on only at the end, so the
    // index step below still sees this command's first vertex.
    V3F_C4B_T2F* out = _verts + _filledVertex;

    // Copied and moved into world space in one pass: colour and texture
    // coordinates as they are, the position through the model-view matrix,
    // its three coordinates side by side. Each is the sum, in this order,
    // m[r] x + m[4 + r] y + m[8 + r] z + m[12 + r].
    typedef float Lanes __attribute__((vector_size(16)));
    // Each column loaded whole; its fourth lane (the matrix's w row) is
    // carried along and never stored.
    const float* m = command->getModelView().m;
    Lanes column[4];
    // The matrix is stored column by column, four floats each. memcpy makes no demand on its
    // alignment.
    for (int c = 0; c < 4; ++c)
        std::memcpy(&column[c], m + 4 * c, sizeof(Lanes));
    for (int i = 0; i < vertexCount; ++i) {
        const Vec3& p = in[i].vertices;
        // With a matrix that only moves by (10, 20, 0), the point (1, 2, 0) becomes column[0] * 1
        // + column[1] * 2 + column[3], which is (11, 22, 0).
        const Lanes position = column[0] * p.x + column[1] * p.y + column[2] * p.z + column[3];
        out[i].vertices.x = position[0];
        out[i].vertices.y = position[1];
        out[i].vertices.z = position[2];
        out[i].colors = in[i].colors;
        out[i].texCoords = in[i].texCoords;
    }

    // The count test compares 4 vertices to 6 indices without dividing: one quad gives 4 * 6 == 6
    // * 4.
    const unsigned short* indices = command->getIndices();
    // Whole quads in the pattern's order: one of a node, or a quad command's
    // over the shared quad indices.
    const bool quad = vertexCount * 6 == indexCount * 4 &&
                      (indices == QuadCommand::getSharedIndices() ||
                       (indexCount == 6 && std::memcmp(indices, kQuadIndices, sizeof(kQuadIndices)) == 0));
    // As long as every command so far is quads, no index is written: the n-th quad starts at
    // vertex 4n, just as in the pattern. After the first other command, quads too have their
    // indices written out.
    if (!quad || !_quadsOnly) {
        if (_quadsOnly) {
            // The first command that is not a quad: the quads before it take
            // their indices from the pattern.
            std::memcpy(_indices, quadIndexPattern(), sizeof(GLushort) * static_cast<size_t>(_filledIndex));
            _quadsOnly = false;
        }
        GLushort* outIndices = _indices + _filledIndex;
        // Indices count from the command's own first vertex and are moved to its place in the
        // shared array: behind 8 vertices, 0-1-2 becomes 8-9-10.
        for (int i = 0; i < indexCount; ++i)
            outIndices[i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }

    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::drawQueuedTriangles()
{
    if (_queuedTriangleCommands.empty())
        return;
    if (!_triBatchesToDraw || _triBatchesToDrawCapacity < 1) {
        // The commands are dropped rather than kept, and the totals go back to 0 so that later
        // commands start from an empty load.
        log("Renderer: no batch list: %zu triangles commands dropped", _queuedTriangleCommands.size());
        _queuedTriangleCommands.clear();
        _filledVertex = _filledIndex = 0;
        return;
    }

    // 1. Copy and transform the vertices, and cut the commands into runs of
    //    equal materials.
    _filledVertex = 0;
    // Until here the counters were the totals of the queued commands; from here they are the write
    // positions of appendTriangles.
    _filledIndex = 0;
    _quadsOnly = true;
    // Only the first run needs clearing, as its index count is added to and its offset is read;
    // later entries get all their fields when their run begins.
    _triBatchesToDraw[0] = TriBatchToDraw{nullptr, 0, 0};
    int batchesTotal = 0;
    int64_t prevMaterialId = -1;
    bool firstCommand = true;

    const size_t queued = _queuedTriangleCommands.size();
    for (size_t q = 0; q < queued; ++q) {
        TrianglesCommand* cmd = _queuedTriangleCommands[q];
        if (q + kPrefetchAhead < queued)
            prefetchVertices(_queuedTriangleCommands[q + kPrefetchAhead]);
        int64_t currentMaterialId = cmd->getMaterialId();
        const bool batchable = !cmd->isSkipBatching();

        appendTriangles(cmd);

        // Three commands of 6 indices with materials A, A, B give two runs: 12 indices at offset
        // 0, then 6 at offset 12. Only neighbours are joined, so the drawing order is kept.
        if (batchable && (prevMaterialId == currentMaterialId || firstCommand)) {
            _triBatchesToDraw[batchesTotal].indicesToDraw += cmd->getIndexCount();
            _triBatchesToDraw[batchesTotal].cmd = cmd;
        } else {
            if (!firstCommand) {
                ++batchesTotal;
                _triBatchesToDraw[batchesTotal].offset =
                    _triBatchesToDraw[batchesTotal - 1].offset + _triBatchesToDraw[batchesTotal - 1].indicesToDraw;
            }
            _triBatchesToDraw[batchesTotal].cmd = cmd;
            _triBatchesToDraw[batchesTotal].indicesToDraw = cmd->getIndexCount();
            // With -1 as the previous id, the next command does not join this one even when their
            // materials are equal.
            if (!batchable)
                currentMaterialId = -1;
        }

        prevMaterialId = currentMaterialId;
        firstCommand = false;

        // Keeps an entry free for the run that the next command may begin: with 500 entries, the
        // list grows once run 499 is in use.
        if (batchesTotal + 1 >= _triBatchesToDrawCapacity) {
            const int capacity = static_cast<int>(_triBatchesToDrawCapacity * 1.4);
            auto* grown = static_cast<TriBatchToDraw*>(
                std::realloc(_triBatchesToDraw, sizeof(TriBatchToDraw) * static_cast<size_t>(capacity)));
            // A failed realloc leaves the old list intact, so the runs gathered so far are still
            // uploaded and drawn.
            if (!grown) {
                log("Renderer: the batch list cannot grow to %d batches: the rest of this flush is dropped",
                    capacity);
                break;
            }
            _triBatchesToDraw = grown;
            _triBatchesToDrawCapacity = capacity;
        }
    }

    // 2. Upload the vertices and indices.
    const bool useVAO = _buffersVAO != 0 && GLExt::hasVertexArrayObject();
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * _filledVertex;
    if (useVAO) {
        GL::bindVAO(_buffersVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // Giving the buffer new storage without data lets the driver keep the old one for draws
        // still in flight instead of waiting for them.
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_STATIC_DRAW);
        void* mapped = GLExt::hasMapBuffer() ? GLExt::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
        if (mapped) {
            std::memcpy(mapped, _verts, static_cast<size_t>(vertexBytes));
            GLExt::unmapBufferOES(GL_ARRAY_BUFFER);
        } else {
            // Logged once, as the failure could otherwise repeat at every flush.
            if (GLExt::hasMapBuffer() && !_mapFailureLogged) {
                _mapFailureLogged = true;
                log("Renderer: the vertex buffer could not be mapped; it is uploaded instead");
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, _verts);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, _verts, GL_DYNAMIC_DRAW);
        // Without a vertex array object nothing remembers the attribute set-up, so it is repeated
        // after the buffer is bound.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        GL::setQuadAttribPointers();
    }
    if (_quadsOnly) {
        // The pattern is uploaded once, at full length, and serves every later flush of quads;
        // such a flush uploads only vertices.
        if (!_quadIndexBuffer) {
            glGenBuffers(1, &_quadIndexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * INDEX_VBO_SIZE,
                         quadIndexPattern(), GL_STATIC_DRAW);
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
        }
    } else {
        // The element buffer is bound on every flush, also with a vertex array, which may still
        // hold the quad index buffer from an earlier one.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _filledIndex, _indices,
                     GL_STATIC_DRAW);
    }

    // 3. One draw per run.
    for (int i = 0; i <= batchesTotal; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[i];
        if (!batch.cmd)
            continue;
        // The entry keeps the last command of its run, which can stand for the others because
        // their material ids are equal.
        batch.cmd->applyMaterial();
        // GL wants the offset in bytes: a run starting at index 12 begins at byte 24, with two
        // bytes per index.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indicesToDraw), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(batch.offset) * sizeof(GLushort)));
        drawnBatches += 1;
        // Counts indices, so a quad adds 6 rather than 4.
        drawnVertices += batch.indicesToDraw;
    }

    // 4. Unbind.
    if (useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

// --- culling -------------------------------------------------------------------------

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    RenderView* view = RenderView::getCurrent();
    // Outside a pass there is no view to test against, so the node counts as visible.
    if (!view)
        return true;
    // The window is looked up once per pass. The generation is compared rather than the view, so
    // setting the same view again also refreshes it.
    if (!_cullingValid || _cullingPass != RenderView::getPassGeneration()) {
        _cullingPass = RenderView::getPassGeneration();
        _cullingValid = true;
        _cullingActive = view->isDefaultView();
        if (_cullingActive) {
            Director* director = Director::getInstance();
            _cullingRect = Rect(director->getVisibleOrigin(), director->getVisibleSize());
            _cullingWindow = director->getWinSize();
        }
    }
    if (!_cullingActive)
        return true;

    // The node's box runs from (0, 0) to its size in its own space, so half the size is its
    // centre.
    const float hx = size.width * 0.5f;
    const float hy = size.height * 0.5f;
    Vec3 center(hx, hy, 0.0f);
    transform.transformPoint(&center);

    // Window coordinates of the centre: the view's own projection, worked
    // out here when the view hands over its matrix.
    const Mat4* projection = view->getWindowProjection();
    const Vec2 p = projection ? RenderView::projectThrough(*projection, center, _cullingWindow)
                              : view->projectToWindow(center);

    const float* m = transform.m;
    // Half the width and height of the upright box around the transformed node, the larger of its
    // two diagonals on each axis. For 100 x 50 unturned, hx is 50 and hy 25, giving w 50 and h 25;
    // turned by 90 degrees, m[0] and m[5] are 0 and the result is w 25 and h 50.
    const float w = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float h = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));

    // The window widened by the node's half extent on every side.
    const Rect visibleRect(_cullingRect.origin.x - w, _cullingRect.origin.y - h, _cullingRect.size.width + w * 2,
                           _cullingRect.size.height + h * 2);
    // Testing the centre against the widened window stands in for testing two boxes for overlap:
    // with w 50, a centre 40 points left of the window's edge still counts as visible, and one 60
    // points left does not.
    return visibleRect.containsPoint(p);
}

}  // namespace gx
