#include "renderer/GLStateCache.h"

#include "foundation/Director.h"

namespace gx {
namespace GL {

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
}

}  // namespace GL
}  // namespace gx
