// A node that draws a grid of cells from one texture atlas.
#pragma once

#include "scene/Node.h"

namespace gx {

class AtlasNode : public Node {
public:
    ~AtlasNode() override;

protected:
    AtlasNode();
};

}  // namespace gx
