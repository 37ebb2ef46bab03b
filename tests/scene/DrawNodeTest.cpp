// Draw nodes: vertex counts and growth of the three buffers, the outline
// geometry (also the degenerate cases), and polygons and lines read back as
// pixels with and without vertex-array objects.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Log.h"
#include "foundation/Mat4.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"

namespace draw_node_test {

using gx::Color4F;
using gx::Vec2;
using gxtest::Pixel;

using gxtest::LogCapture;

// A draw node with its buffers in view.
class ProbeNode : public gx::DrawNode {
public:
    // Returns an initialised, autoreleased node, so a test that needs it past the next drain has
    // to give it a parent or retain it.
    static ProbeNode* make(float lineWidth = 2.0f)
    {
        auto* node = new ProbeNode(lineWidth);
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }
    // These hand out the live buffers by reference, so a count read after another draw call
    // already includes the new vertices.
    const Buffer& triangles() const { return _triangles; }
    const Buffer& lines() const { return _lines; }
    const Buffer& points() const { return _points; }

private:
    explicit ProbeNode(float lineWidth) : DrawNode(lineWidth) {}
};

const std::vector<Vec2> kTriangle = {{0, 0}, {10, 0}, {0, 10}};
const std::vector<Vec2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

class DrawNodeTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function. Without this
        // check the code below would go on with a director that may not be usable.
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        // The pixel test ends its last pass with vertex-array objects switched off. That setting
        // is not tied to the node or the scene, so it is put back here, or later tests would run
        // under it.
        gx::GL::bindVAO(0);
        gx::GLExt::forceUnavailable(false, false);
        gxtest::SceneViewTest::TearDown();
    }

    // Counts the commands waiting in queue 0. Tests compare it with an earlier reading instead of
    // a fixed number.
    size_t queued() const { return director->getRenderer()->getRenderQueue(0)->size(); }

    gx::Scene* scene = nullptr;
};

TEST_F(DrawNodeTest, PolygonVertexCounts)
{
    const Color4F fill = Color4F::RED;
    const Color4F border = Color4F::GREEN;
    const Color4F clear(0, 1, 0, 0);
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        float width;
        Color4F border;
        int vertices;
        bool logged;
    };
    // A filled polygon of n points takes 3 * (n - 2) vertices, and a visible outline adds 6 for
    // each edge. The outlined triangle gives 3 + 18 = 21, the outlined square 6 + 24 = 30. Two
    // points have no fill but count as two edges, there and back, so 12. A border with zero alpha
    // counts as no outline.
    const Case cases[] = {
        {"triangle with outline", kTriangle, 1.0f, border, 21, false},
        {"triangle", kTriangle, 0.0f, border, 3, false},
        {"square", kSquare, 0.0f, border, 6, false},
        {"square with outline", kSquare, 2.0f, border, 30, false},
        {"transparent border", kTriangle, 1.0f, clear, 3, false},
        {"two points with outline", {{0, 0}, {10, 0}}, 1.0f, border, 12, false},
        {"two points without outline", {{0, 0}, {10, 0}}, 0.0f, border, 0, true},
        {"one point with outline", {{5, 5}}, 1.0f, border, 0, true},
        {"no points with outline", {}, 1.0f, border, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto* node = ProbeNode::make();
        node->drawPolygon(c.points.data(), static_cast<int>(c.points.size()), fill, c.width, c.border);
        EXPECT_EQ(node->triangles().count, c.vertices);
        // A refusal must be logged as well as add no vertices, while the accepted cases must not
        // log anything about polygons.
        EXPECT_EQ(log.contains("polygon"), c.logged);
        // A refused polygon leaves the buffer usable.
        node->drawPolygon(kTriangle.data(), 3, fill, 0.0f, border);
        EXPECT_EQ(node->triangles().count, c.vertices + 3);
    }
}

TEST_F(DrawNodeTest, BuffersGrowAtLeastByDoublingAndClearKeepsTheRoom)
{
    // The width of 3 matters only at the end, where clear() has to bring it back.
    auto* node = ProbeNode::make(3.0f);
    EXPECT_EQ(node->triangles().capacity, 512);
    EXPECT_EQ(node->points().capacity, 64);
    EXPECT_EQ(node->lines().capacity, 256);

    // 200 fan triangles: 600 vertices at once.
    std::vector<Vec2> fan = {{0, 0}};
    for (int i = 0; i < 201; ++i)
        fan.emplace_back(std::cos(i * 0.01f) * 50, std::sin(i * 0.01f) * 50);
    // The centre and 201 rim points make 202 points, so 200 triangles or 600 vertices.
    node->drawPolygon(fan.data(), static_cast<int>(fan.size()), Color4F::RED, 0.0f, Color4F::RED);
    EXPECT_EQ(node->triangles().count, 600);
    // The buffer grows by the larger of its own size and the request: 512 + 600 = 1112, although
    // plain doubling to 1024 would have been enough.
    EXPECT_EQ(node->triangles().capacity, 1112);

    // The next growth doubles.
    fan.resize(172);
    // 172 points give 170 triangles, so 510 more vertices. The total of 1110 still fits into 1112
    // without growth.
    node->drawPolygon(fan.data(), static_cast<int>(fan.size()), Color4F::RED, 0.0f, Color4F::RED);
    EXPECT_EQ(node->triangles().count, 1110);
    node->drawPolygon(kTriangle.data(), 3, Color4F::RED, 0.0f, Color4F::RED);
    // Three more vertices need 1113 places, one more than there are. The request is smaller than
    // the capacity this time, so the buffer doubles to 2224.
    EXPECT_EQ(node->triangles().capacity, 2224);

    for (int i = 0; i < 129; ++i)
        node->drawLine(Vec2(0, float(i)), Vec2(10, float(i)), Color4F::WHITE);
    // Each line takes two vertices; 129 lines need 258, just past the initial 256, which forces
    // one doubling to 512.
    EXPECT_EQ(node->lines().count, 258);
    EXPECT_EQ(node->lines().capacity, 512);

    node->setLineWidth(7.0f);
    node->clear();
    EXPECT_EQ(node->triangles().count, 0);
    EXPECT_EQ(node->lines().count, 0);
    EXPECT_EQ(node->triangles().capacity, 2224);
    EXPECT_EQ(node->lines().capacity, 512);
    // clear() also resets the line width, to the value given at construction and not to the 7 set
    // just before.
    EXPECT_FLOAT_EQ(node->getLineWidth(), 3.0f);
}

TEST_F(DrawNodeTest, LineVerticesCarryTheColourAsBytes)
{
    auto* node = ProbeNode::make();
    node->drawLine(Vec2(1, 2), Vec2(3, 4), Color4F(1.0f, 0.5f, 0.0f, 0.25f));
    ASSERT_EQ(node->lines().count, 2);
    const gx::V2F_C4B_T2F* v = node->lines().vertices;
    EXPECT_EQ(v[0].vertices, Vec2(1, 2));
    EXPECT_EQ(v[1].vertices, Vec2(3, 4));
    for (int i = 0; i < 2; ++i) {
        // Channels are cut off, not rounded: 0.5 * 255 = 127.5 becomes 127, and 0.25 * 255 = 63.75
        // becomes 63.
        EXPECT_EQ(v[i].colors, gx::Color4B(255, 127, 0, 63));
        EXPECT_EQ(v[i].texCoords, gx::Tex2F(0, 0));
    }
}

TEST_F(DrawNodeTest, OutlineIsExtrudedToBothSidesOfEachEdge)
{
    auto* node = ProbeNode::make();
    node->drawPolygon(kSquare.data(), 4, Color4F::RED, 1.0f, Color4F::BLUE);
    ASSERT_EQ(node->triangles().count, 30);
    const gx::V2F_C4B_T2F* v = node->triangles().vertices;

    // The fan first, then two triangles per edge; edge 0 runs along y = 0
    // and its mitred corners lie one unit off to each side.
    EXPECT_EQ(v[0].vertices, Vec2(0, 0));
    // The fan takes six vertices, (0,0) (10,0) (10,10) and (0,0) (10,10) (0,10), so index 5 is the
    // last corner of the fill and the outline starts at index 6.
    EXPECT_EQ(v[5].vertices, Vec2(0, 10));
    // Each entry pairs a position with a texture coordinate. The corner (0,0) is pushed out to
    // (-1,-1) and in to (1,1), the corner (10,0) out to (11,-1) and in to (9,1). The texture
    // coordinate is the edge's normal, pointing down on the outer side and up on the inner.
    const std::pair<Vec2, gx::Tex2F> edge0[6] = {
        {{-1, -1}, {0, -1}}, {{11, -1}, {0, -1}}, {{9, 1}, {0, 1}},
        {{-1, -1}, {0, -1}}, {{1, 1}, {0, 1}},    {{9, 1}, {0, 1}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Positions come out of floating-point mitre arithmetic, hence the tolerance. Normals and
        // colours are compared exactly.
        EXPECT_NEAR(v[6 + i].vertices.x, edge0[i].first.x, 1e-5f);
        EXPECT_NEAR(v[6 + i].vertices.y, edge0[i].first.y, 1e-5f);
        EXPECT_EQ(v[6 + i].texCoords, edge0[i].second);
        EXPECT_EQ(v[6 + i].colors, gx::Color4B(0, 0, 255, 255));
    }
}

TEST_F(DrawNodeTest, TwoPointOutlineIsAFiniteBand)
{
    auto* node = ProbeNode::make();
    const Vec2 points[2] = {{0, 0}, {10, 0}};
    node->drawPolygon(points, 2, Color4F::RED, 2.0f, Color4F::BLUE);
    ASSERT_EQ(node->triangles().count, 12);
    std::set<std::pair<float, float>> corners;
    for (int i = 0; i < 12; ++i) {
        const Vec2 p = node->triangles().vertices[i].vertices;
        // The two edges run in opposite directions, so their normals cancel out. The usual mitre
        // formula would then divide zero by zero, and this check catches the NaN before it gets
        // into the set, where it would break the ordering.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
        corners.insert({p.x, p.y});
    }
    // The 12 vertices fall on just four corners: the border width of 2 to each side of the
    // segment, with nothing added beyond its ends at x = 0 and x = 10.
    const std::set<std::pair<float, float>> band = {{0, -2}, {0, 2}, {10, -2}, {10, 2}};
    EXPECT_EQ(corners, band);
}

TEST_F(DrawNodeTest, OnlyNonEmptyBuffersQueueCommands)
{
    gx::Renderer* renderer = director->getRenderer();
    auto* node = ProbeNode::make();
    size_t before = queued();
    node->draw(renderer, gx::Mat4::IDENTITY, 0);
    EXPECT_EQ(queued(), before);

    node->drawPolygon(kTriangle.data(), 3, Color4F::RED, 0.0f, Color4F::RED);
    node->drawLine(Vec2(0, 0), Vec2(1, 1), Color4F::RED);
    node->draw(renderer, gx::Mat4::IDENTITY, 0);
    // One command for the triangles and one for the lines. The point buffer is empty and adds
    // none.
    EXPECT_EQ(queued(), before + 2);
    renderer->render();

    node->clear();
    // The baseline is read again, because the render() in between may have changed the queue.
    before = queued();
    node->draw(renderer, gx::Mat4::IDENTITY, 0);
    // clear() keeps the allocated room, so whether a buffer is drawn has to depend on its count
    // and not on its capacity.
    EXPECT_EQ(queued(), before);
}

TEST_F(DrawNodeTest, ShapesReadBackAsPixels)
{
    const Pixel black{0, 0, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255},
        white{255, 255, 255, 255};
    for (bool withVAO : {true, false}) {
        SCOPED_TRACE(withVAO ? "with vertex-array objects" : "without vertex-array objects");
        gx::GL::bindVAO(0);
        // Set before the node is created, so that the node is both built and drawn under the same
        // setting.
        gx::GLExt::forceUnavailable(!withVAO, false);

        auto* node = gx::DrawNode::create(3.0f);
        ASSERT_NE(node, nullptr);
        scene->addChild(node);
        const Vec2 square[4] = {{40, 40}, {80, 40}, {80, 80}, {40, 80}};
        node->drawPolygon(square, 4, Color4F::RED, 0.0f, Color4F::RED);
        const Vec2 framed[4] = {{120, 40}, {160, 40}, {160, 80}, {120, 80}};
        // The border reaches 3 units to each side of the outline, so this square covers 117..163
        // by 37..83 in all. The samples at (118,60) and (140,81) fall in the border, and (140,86)
        // lies just outside.
        node->drawPolygon(framed, 4, Color4F::BLUE, 3.0f, Color4F::GREEN);
        // The half puts the line on the centre of pixel row 150. With a width of 3 it covers rows
        // 149 to 151, so row 146 stays black, as does x = 10, left of where the line starts.
        node->drawLine(Vec2(20, 150.5f), Vec2(200, 150.5f), Color4F::WHITE);
        frame();

        EXPECT_EQ(pixel(60, 60), red);
        EXPECT_EQ(pixel(30, 30), black);
        EXPECT_EQ(pixel(140, 60), blue);
        EXPECT_EQ(pixel(140, 81), green);  // on the border, outside the fill
        EXPECT_EQ(pixel(118, 60), green);
        EXPECT_EQ(pixel(140, 86), black);
        EXPECT_EQ(pixel(100, 150), white);
        EXPECT_EQ(pixel(100, 146), black);
        EXPECT_EQ(pixel(10, 150), black);

        // Geometry added later is uploaded before the next frame draws it.
        const Vec2 later[3] = {{200, 200}, {240, 200}, {200, 240}};
        node->drawPolygon(later, 3, Color4F::GREEN, 0.0f, Color4F::GREEN);
        frame();
        EXPECT_EQ(pixel(210, 210), green);
        // The earlier shapes are still drawn: shapes pile up in the node until clear().
        EXPECT_EQ(pixel(60, 60), red);

        // The node's opacity scales every kind.
        node->setOpacity(128);
        // No shape is added before this frame, so the change of opacity has to take effect by
        // itself. Full red at 128/255 over black gives 128.
        frame();
        EXPECT_TRUE(gxtest::near(pixel(60, 60), Pixel{128, 0, 0, 255}, 2)) << pixel(60, 60);
        EXPECT_TRUE(gxtest::near(pixel(100, 150), Pixel{128, 128, 128, 255}, 2)) << pixel(100, 150);

        node->clear();
        frame();
        EXPECT_EQ(pixel(60, 60), black);
        EXPECT_EQ(pixel(100, 150), black);

        scene->removeChild(node);
        // Deletes the node while this pass's setting is still in force, before the next pass
        // changes it.
        drain();
    }
}

}  // namespace draw_node_test
