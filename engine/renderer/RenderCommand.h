// What a node hands to the renderer instead of drawing: a small record that
// the node owns and refills every frame.
#pragma once

#include <cstdint>

#include "foundation/Mat4.h"

namespace gx {

// The renderer keeps only pointers to commands, sorts them by global order
// and their 3D flags, and dispatches them by type code. A command must stay
// alive until the renderer's next render has run.
class RenderCommand {
public:
    enum class Type : int32_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,  // unused: quad commands are triangles commands
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    // The visit flag that asks for a 3D command.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand();

    // Sets the global order; with the render-as-3D flag also the 3D flag
    // and the depth seen from the visiting camera, else 2D at depth 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
    {
        _globalOrder = globalZOrder;
        if (flags & FLAGS_RENDER_AS_3D) {
            init3D(modelViewTransform);
        } else {
            _is3D = false;
            _depth = 0.0f;
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand() = default;
    // The 3D part of init: the flag and the depth from the visiting camera.
    void init3D(const Mat4& modelViewTransform);
    RenderCommand(const RenderCommand&) = default;
    RenderCommand& operator=(const RenderCommand&) = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace gx
