/*
 * Applies blending, culling and depth settings with few GL calls by using the default block as a
 * mirror of what GL holds. Binding first undoes what the mirror has overridden and the new blocks
 * do not override, then issues calls only for values that differ from the mirror. Nodes linked
 * through their parents are bound as one chain in a single pass of these two steps. The default
 * block has to exist first: without it both steps return without touching GL.
 */
#include "renderer/RenderState.h"

#include <new>
#include <vector>

#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {
RenderState::StateBlock* s_defaultState = nullptr;
}  // namespace

// --- state blocks -------------------------------------------------------------

RenderState::StateBlock* RenderState::StateBlock::create()
{
    auto* block = new (std::nothrow) StateBlock();
    if (block)
        block->autorelease();
    return block;
}

RenderState::StateBlock* RenderState::StateBlock::getDefaultState()
{
    return s_defaultState;
}

RenderState::StateBlock::~StateBlock() = default;

// What sets a bit depends on the state's default. Blending and the depth test are on by default,
// so turning them off sets their bits; culling and depth writes are off by default, so turning
// them on does.
void RenderState::StateBlock::setBit(uint32_t bit, bool set)
{
    if (set)
        _bits |= bit;
    else
        _bits &= ~bit;
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    _blendEnabled = enabled;
    setBit(RS_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendSrc(GLenum blendFunc)
{
    _blendSrc = blendFunc;
    // Source and destination share one bit, so both setters test the pair: GL_SRC_ALPHA with
    // GL_ZERO sets it, and it clears only once the pair is GL_ONE, GL_ZERO again.
    setBit(RS_BLEND_FUNC, !(_blendSrc == GL_ONE && _blendDst == GL_ZERO));
}

void RenderState::StateBlock::setBlendDst(GLenum blendFunc)
{
    _blendDst = blendFunc;
    setBit(RS_BLEND_FUNC, !(_blendSrc == GL_ONE && _blendDst == GL_ZERO));
}

void RenderState::StateBlock::setCullFace(bool enabled)
{
    _cullFaceEnabled = enabled;
    setBit(RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    _depthTestEnabled = enabled;
    setBit(RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    _depthWriteEnabled = enabled;
    setBit(RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(GLenum func)
{
    _depthFunction = func;
    setBit(RS_DEPTH_FUNC, func != GL_LESS);
}

void RenderState::StateBlock::bind()
{
    // States this block overrides are left out of the restore, which saves setting them to the
    // default only to change them again.
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::restore(uint32_t overrideBits)
{
    StateBlock* d = s_defaultState;
    if (!d)
        return;
    // Nothing to undo when every bit set in the default block is also overridden. With bits 5
    // (blend and cull face) and overrideBits 4, 5 & 4 is 4, not 5, so the work goes on: blending
    // is enabled again, and bit 4 stays.
    if ((d->_bits & overrideBits) == d->_bits)
        return;
    auto needs = [&](uint32_t bit) { return (d->_bits & bit) && !(overrideBits & bit); };

    if (needs(RS_BLEND)) {
        glEnable(GL_BLEND);
        d->_bits &= ~RS_BLEND;
        d->_blendEnabled = true;
    }
    if (needs(RS_BLEND_FUNC)) {
        GL::blendFunc(GL_ONE, GL_ZERO);
        // blendFunc may have recorded states in the default block itself;
        // the defaults are what it must hold now.
        d->_bits &= ~RS_BLEND_FUNC;
        // Written directly, because the setters would work out the override bit again after each
        // of the two values.
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
    }
    if (needs(RS_CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        d->_bits &= ~RS_CULL_FACE;
        d->_cullFaceEnabled = false;
    }
    if (needs(RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        d->_bits &= ~RS_CULL_FACE_SIDE;
        d->_cullFaceSide = GL_BACK;
    }
    if (needs(RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        d->_bits &= ~RS_FRONT_FACE;
        d->_frontFace = GL_CCW;
    }
    if (needs(RS_DEPTH_TEST)) {
        glEnable(GL_DEPTH_TEST);
        d->_bits &= ~RS_DEPTH_TEST;
        d->_depthTestEnabled = true;
    }
    if (needs(RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        d->_bits &= ~RS_DEPTH_WRITE;
        d->_depthWriteEnabled = false;
    }
    if (needs(RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        d->_bits &= ~RS_DEPTH_FUNC;
        d->_depthFunction = GL_LESS;
    }
}

void RenderState::StateBlock::bindNoRestore()
{
    StateBlock* d = s_defaultState;
    if (!d)
        return;
    // A state whose bit is clear is passed over, so a block with the default value leaves what an
    // ancestor's block has applied.
    if ((_bits & RS_BLEND) && _blendEnabled != d->_blendEnabled) {
        GL::enableOrDisable(GL_BLEND, _blendEnabled);
        d->_blendEnabled = _blendEnabled;
    }
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        GL::enableOrDisable(GL_CULL_FACE, _cullFaceEnabled);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != d->_frontFace) {
        glFrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        GL::enableOrDisable(GL_DEPTH_TEST, _depthTestEnabled);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        glDepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    // Bits are recorded even where the value already matched and no GL call was made, so that a
    // later restore knows these states are to be undone.
    d->_bits |= _bits;
}

// --- the default block ----------------------------------------------------------

void RenderState::initialize()
{
    if (!s_defaultState) {
        s_defaultState = StateBlock::create();
        // create returns an autoreleased block; this reference keeps it alive until finalize.
        if (s_defaultState)
            s_defaultState->retain();
    }
}

void RenderState::finalize()
{
    if (s_defaultState) {
        StateBlock* block = s_defaultState;
        // Cleared before the release, so getDefaultState no longer returns the block while it may
        // be going away.
        s_defaultState = nullptr;
        block->release();
    }
}

// --- render-state nodes -------------------------------------------------------

RenderState::~RenderState()
{
    if (_state)
        _state->release();
    if (_texture)
        _texture->release();
}

RenderState::StateBlock* RenderState::getStateBlock()
{
    if (!_state) {
        _state = StateBlock::create();
        if (_state)
            _state->retain();
    }
    return _state;
}

void RenderState::setStateBlock(StateBlock* block)
{
    if (block == _state)
        return;
    assignRetained(_state, block);
}

void RenderState::setTexture(Texture2D* texture)
{
    if (texture == _texture)
        return;
    assignRetained(_texture, texture);
}

// Climbs the parent chain until an override answers; a topmost node without one gives null.
GLProgramState* RenderState::getTargetProgramState() const
{
    return _parent ? _parent->getTargetProgramState() : nullptr;
}

void RenderState::bind(RenderState* node)
{
    if (!node)
        return;
    // Only the node's own texture is bound, not an ancestor's; a node without one leaves the bound
    // texture as it is.
    if (node->_texture)
        GL::bindTexture2D(node->_texture->getName());

    std::vector<RenderState*> chain;
    // The bits of the whole chain are gathered before restoring, so a state that any ancestor
    // overrides is not reset in between.
    uint32_t overrideBits = 0;
    for (RenderState* n = node; n; n = n->_parent) {
        chain.push_back(n);
        if (n->_state)
            overrideBits |= n->_state->getOverrideBits();
    }
    StateBlock::restore(overrideBits);
    // The chain was collected from the node upwards, so walking it backwards applies ancestors
    // first and lets the node's own values win.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->_state)
            (*it)->_state->bindNoRestore();
    }
}

}  // namespace gx
