// What the renderer needs of the point of view of the pass it draws.
#pragma once

#include <cstdint>

#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Vec2.h"
#include "foundation/Vec3.h"

namespace gx {

// The point of view of one rendering pass, as the renderer sees it: render
// commands take their 3D depth from it, and the renderer culls 2D nodes
// against the window only while the default view draws. The scene graph's
// cameras implement it; the renderer knows nothing else of them.
//
// The current view is process-wide: whoever runs a pass (the scene, the
// event dispatcher's touch walk) sets it around the pass and clears it
// after; it is null outside. Main (GL) thread only.
class RenderView {
public:
    // The view of the pass in progress, or null.
    static RenderView* getCurrent();
    static void setCurrent(RenderView* view);
    // Counts the calls of setCurrent: what is worked out once per pass
    // (such as the culling window) holds while it stays the same.
    static uint64_t getPassGeneration();

    // How far in front of the view the origin of a node with the model-view
    // matrix `modelView` lies.
    virtual float viewDepthOf(const Mat4& modelView) = 0;
    // Where a world point lands in the window, in points from the
    // bottom-left corner.
    virtual Vec2 projectToWindow(const Vec3& point) = 0;
    // The matrix from world space to clip space that projectToWindow
    // applies before the perspective divide and the window's size, when the
    // view has one: the renderer then projects many points without a call
    // per point. Null by default.
    virtual const Mat4* getWindowProjection() { return nullptr; }

    // Where `point` lands in a window of `window` points through the
    // world-to-clip matrix `projection`: the perspective divide, then the
    // window's size, from the bottom-left corner.
    static Vec2 projectThrough(const Mat4& projection, const Vec3& point, const Size& window)
    {
        Vec4 clip;
        projection.transformVector(Vec4(point.x, point.y, point.z, 1.0f), &clip);
        return Vec2((clip.x / clip.w + 1.0f) * 0.5f * window.width, (clip.y / clip.w + 1.0f) * 0.5f * window.height);
    }
    // Whether this is the running scene's default view, the one whose
    // passes cull what lies outside the window.
    virtual bool isDefaultView() const = 0;

protected:
    RenderView() = default;
    RenderView(const RenderView&) = default;
    RenderView& operator=(const RenderView&) = default;
    // A view that goes away stops being the current one.
    ~RenderView();
};

}  // namespace gx
