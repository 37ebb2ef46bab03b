#include "scene/AtlasNode.h"

namespace gx {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() = default;

}  // namespace gx
