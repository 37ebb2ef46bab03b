// The interface of nodes that draw one texture.
#pragma once

#include "scene/BlendProtocol.h"

namespace gx {

class Texture2D;

// A node that draws (part of) one texture with a blend function.
class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override = default;

    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace gx
