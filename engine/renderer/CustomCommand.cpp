/*
 * Carries a drawing function through the render queue; the short init sets the order alone, and
 * without a function execute does nothing.
 */
#include "renderer/CustomCommand.h"

namespace gx {

CustomCommand::CustomCommand()
{
    _type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder)
{
    _globalOrder = globalZOrder;
}

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::execute()
{
    if (func)
        func();
}

}  // namespace gx
