// Turns the render commands that nodes queue into GL draws.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "renderer/RenderQueue.h"

namespace gx {

class GroupCommandManager;
class Mat4;
class MeshDrawCommand;
class RenderCommand;
class TrianglesCommand;

// The director owns one renderer: it clears the frame with it, lets the
// running scene render through it and calls render once more at the end of
// every frame. Nodes never draw during the visit: they queue commands with
// addCommand. The renderer files them into render queues, sorts them and
// draws runs of triangles commands with equal materials with one
// glDrawElements, after transforming their vertices on the CPU into one
// staging buffer. Main (GL) thread only.
class Renderer {
public:
    // Staging capacity: vertices and 16-bit indices per upload.
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    // Batch records allocated at first.
    static constexpr int BATCH_TRIAGCOMMAND_RESERVED_SIZE = 64;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the GL buffers; drawing starts from then on. The director calls
    // it when it gets its GL view; later calls do nothing.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }

    // Queues `command` into the render queue on top of the group stack.
    void addCommand(RenderCommand* command);
    // Brackets the commands of a group command's children (the base queue
    // 0 is never popped).
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty render queue and returns its id (the group command
    // manager asks for them).
    int addRenderQueue();

    // Draws the commands queued since the last render and drops them (also
    // before initGLView, which only drops them).
    void render();
    // Clears colour (to the clear colour) and depth, then turns depth writes
    // off.
    void clear();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }

    // Depth testing for the 2D lists (the default render-state block
    // follows).
    void setDepthTest(bool enable);
    bool isDepthTestFor2D() const { return _isDepthTestFor2D; }

    // Whether a node of `size` under `transform` can be seen in the pass of
    // the running scene's default camera (always true in other passes and
    // without a running scene).
    bool checkVisibility(const Mat4& transform, const Size& size);

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    size_t getRenderQueueCount() const { return _renderGroups.size(); }
    // The queue of that id, or null.
    const RenderQueue* getRenderQueue(int renderQueueID) const;

    // Statistics of the frame: the director zeroes them before the scene
    // renders and reads them for the statistics display. Every draw call
    // adds one batch and its vertex (index) count.
    int64_t drawnBatches = 0;
    int64_t drawnVertices = 0;

    void clearDrawStats()
    {
        drawnBatches = 0;
        drawnVertices = 0;
    }
    void addDrawnBatches(int64_t number) { drawnBatches += number; }
    void addDrawnVertices(int64_t number) { drawnVertices += number; }
    int64_t getDrawnBatches() const { return drawnBatches; }
    int64_t getDrawnVertices() const { return drawnVertices; }

protected:
    struct TriBatchToDraw {
        TrianglesCommand* cmd;
        int32_t indicesToDraw;
        int32_t offset;
    };

    void createGLBuffers();
    void createGLBuffersWithVAO();

    void drawRenderQueue(int renderQueueID);
    void executeCommand(RenderCommand* command);
    void flushBatches();
    void endMeshBatch();
    void drawQueuedTriangles();
    void appendTriangles(const TrianglesCommand* command);
    void resetQueues();
    void setup2DState();

    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    MeshDrawCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<TrianglesCommand*> _queuedTriangleCommands;

    V3F_C4B_T2F _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];

    GLuint _buffersVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};
    // Indices 4k + {0, 1, 2, 3, 2, 1} at 6k for every quad the staging
    // buffer holds, uploaded once: a flush of quads only draws with it and
    // writes no indices of its own.
    GLuint _quadIndexBuffer = 0;
    bool _quadsOnly = true;

    int _triBatchesToDrawCapacity = 0;
    TriBatchToDraw* _triBatchesToDraw = nullptr;

    int _filledVertex = 0;
    int _filledIndex = 0;

    bool _glViewAssigned = false;
    bool _isDepthTestFor2D = false;
    bool _mapFailureLogged = false;

    // What culling needs of the pass in progress, worked out at its first
    // check: whether the pass culls at all and the window's visible
    // rectangle. A new pass (RenderView::getPassGeneration) refreshes it.
    uint64_t _cullingPass = 0;
    bool _cullingValid = false;
    bool _cullingActive = false;
    Rect _cullingRect;
    Size _cullingWindow;

    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace gx
