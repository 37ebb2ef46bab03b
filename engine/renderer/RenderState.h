// Fixed-function GL state blocks, the process-wide default block and the
// render-state nodes of the mesh path.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Ref.h"

namespace gx {

class GLProgramState;
class Texture2D;

// A render-state node: an optional state block, an optional texture and a
// parent node. Binding a node applies the blocks of its whole chain, the
// nearest last. The class also holds the process-wide default state block,
// which mirrors the GL state that the renderer and the GL state cache have
// set, so that blocks can be applied and undone cheaply.
class RenderState : public Ref {
public:
    // A set of blending, culling and depth states with override bits: a bit
    // is set exactly when the block's value differs from the engine's
    // default for that state.
    class StateBlock : public Ref {
    public:
        enum : uint32_t {
            RS_BLEND = 1,
            RS_BLEND_FUNC = 2,
            RS_CULL_FACE = 4,
            RS_DEPTH_TEST = 8,
            RS_DEPTH_WRITE = 16,
            RS_DEPTH_FUNC = 32,
            RS_CULL_FACE_SIDE = 64,
            RS_STENCIL_TEST = 128,
            RS_STENCIL_WRITE = 256,
            RS_STENCIL_FUNC = 512,
            RS_STENCIL_OP = 1024,
            RS_FRONT_FACE = 2048,
            RS_ALL_ONES = 0xFFFFFFFF,
        };

        // A new autoreleased block with the default values, or null.
        static StateBlock* create();
        // The process-wide default block; null outside initialize/finalize.
        static StateBlock* getDefaultState();

        ~StateBlock() override;

        // Restores the states this block overrides to their defaults where
        // needed, then applies the block.
        void bind();
        // Applies the block's overridden states where they differ from the
        // default block, and records them there.
        void bindNoRestore();
        // Puts every state that the default block overrides and `overrideBits`
        // does not back to its default, in GL and in the default block.
        static void restore(uint32_t overrideBits);

        void setBlend(bool enabled);
        void setBlendSrc(GLenum blendFunc);
        void setBlendDst(GLenum blendFunc);
        void setCullFace(bool enabled);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum func);

        bool isBlend() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        bool isCullFace() const { return _cullFaceEnabled; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }

        uint32_t getOverrideBits() const { return _bits; }

    private:
        friend class RenderState;
        StateBlock() = default;

        void setBit(uint32_t bit, bool set);

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        GLenum _depthFunction = GL_LESS;
        bool _blendEnabled = true;
        GLenum _blendSrc = GL_ONE;
        GLenum _blendDst = GL_ZERO;
        GLenum _cullFaceSide = GL_BACK;
        GLenum _frontFace = GL_CCW;
        // Recorded only: nothing applies the stencil settings of a block.
        bool _stencilTestEnabled = false;
        uint32_t _stencilWrite = 0xFFFFFFFF;
        GLenum _stencilFunction = GL_ALWAYS;
        int32_t _stencilFunctionRef = 0;
        uint32_t _stencilFunctionMask = 0xFFFFFFFF;
        GLenum _stencilOpSfail = GL_KEEP;
        GLenum _stencilOpDpfail = GL_KEEP;
        GLenum _stencilOpDppass = GL_KEEP;
        uint32_t _bits = 0;
    };

    // Makes the default block when there is none (the director calls it at
    // init and restart).
    static void initialize();
    // Releases the default block (the director's reset).
    static void finalize();

    // Binds `node`: its texture on unit 0, then the state blocks of its
    // chain from the topmost ancestor down to the node, after restoring
    // every default state that none of them overrides.
    static void bind(RenderState* node);

    ~RenderState() override;

    // The node's own block, made on first request; null when out of memory.
    StateBlock* getStateBlock();
    // Replaces the node's block (retained; null for none).
    void setStateBlock(StateBlock* block);
    // The node's texture (retained; null for none).
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The parent node (not retained: the parent owns its children).
    void setParent(RenderState* parent) { _parent = parent; }
    RenderState* getParent() const { return _parent; }

    // The program state of the node that the chain draws: the topmost
    // node of a chain (a material) knows it; others ask their parent.
    virtual GLProgramState* getTargetProgramState() const;

protected:
    RenderState() = default;

    StateBlock* _state = nullptr;
    Texture2D* _texture = nullptr;
    RenderState* _parent = nullptr;
};

}  // namespace gx
