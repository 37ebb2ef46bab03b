// The root node of one screen.
#pragma once

#include "scene/Node.h"

namespace gx {

class Mat4;
class Renderer;

// The director runs one scene at a time and has it render itself once per
// frame through the GL view.
class Scene : public Node {
public:
    // A new autoreleased scene, or null.
    static Scene* create();

    ~Scene() override;

    bool init() override;

    // Renders the scene for one view.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    // Renders the scene for `multiViewCount` views (eyeProjections may be
    // null).
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

    // Steps the attached physics worlds and navigation mesh; none can be
    // attached yet.
    void stepPhysicsAndNavigation(float deltaTime);

protected:
    Scene();
};

}  // namespace gx
