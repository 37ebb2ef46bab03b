#include "renderer/RenderState.h"

#include <new>

namespace gx {

namespace {
RenderState::StateBlock* s_defaultState = nullptr;
}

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

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    _depthWriteEnabled = enabled;
    if (enabled)
        _bits |= RS_DEPTH_WRITE;
    else
        _bits &= ~static_cast<uint32_t>(RS_DEPTH_WRITE);
}

void RenderState::initialize()
{
    if (!s_defaultState) {
        s_defaultState = StateBlock::create();
        if (s_defaultState)
            s_defaultState->retain();
    }
}

void RenderState::finalize()
{
    if (s_defaultState) {
        StateBlock* block = s_defaultState;
        s_defaultState = nullptr;
        block->release();
    }
}

}  // namespace gx
