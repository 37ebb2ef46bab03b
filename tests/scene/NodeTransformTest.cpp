// Geometry, lazy transforms, conversions, the visit and colour cascading.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SceneGraphFixture.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"

namespace node_transform_test {

using gx::Mat4;
using gx::Node;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::Vec3;
using gxtest::Log;
using gxtest::make;
using gxtest::only;
using gxtest::Probe;
using Strings = std::vector<std::string>;

// An absolute margin. Near 1122 neighbouring floats are about 0.00012 apart, so there it demands
// the exact value.
constexpr float kTolerance = 1e-4f;

// A macro, so that a failure reports the line of the calling test and the text of the expression.
// `actual` is evaluated once, into a copy, and the do-while makes the whole a single statement.
#define EXPECT_VEC2_NEAR(actual, ex, ey)            \
    do {                                            \
        const Vec2 v_ = (actual);                   \
        EXPECT_NEAR(v_.x, (ex), kTolerance) << #actual; \
        EXPECT_NEAR(v_.y, (ey), kTolerance) << #actual; \
    } while (0)

class NodeTransformTest : public gxtest::SceneGraphTest {
protected:
    void TearDown() override
    {
        // The visiting camera is static state shared by all nodes; left set, it would decide what
        // the next test's visits draw. Resetting it here also covers tests that stop early.
        gx::Camera::setVisitingCamera(nullptr);
        SceneGraphTest::TearDown();
    }

    // One visit from `root` as the scene would do it.
    void visit(Node* root, uint32_t parentFlags = 0)
    {
        // With an identity parent matrix the root's model-view is its own local matrix.
        // `parentFlags` stands for what a parent would hand down; with 0, a draw receives flags
        // that arose within the visited tree.
        root->visit(director->getRenderer(), Mat4::IDENTITY, parentFlags);
    }

    // Degrees to radians: deg(90) is about 1.5708.
    static float deg(float degrees) { return degrees * 0.017453292f; }
};

// --- change detection -------------------------------------------------------------

TEST_F(NodeTransformTest, SettersMarkTheNodeOnlyWhenSomethingChanges)
{
    // Each case starts from a node visited once (so its flags are clear) with
    // content size 10 x 10, and reports the flags its next draw receives.
    struct Case {
        const char* what;
        // Runs between the two visits, so its effect is what the second draw reports.
        std::function<void(Node*)> change;
        // Compared as a whole, so an extra flag fails the case just as a missing one does.
        uint32_t expected;
    };
    const float tiny = 1e-8f;  // below the tolerance of points and sizes
    // The "same" cases pass the value the node already has, either 5, 6 and 10 x 10 from the loop
    // below or a default. Setting a quaternion or an explicit matrix marks the node without
    // comparing. A new size raises two flags, because it moves the anchor in points and also
    // concerns whatever depends on the size.
    const Case cases[] = {
        {"nothing", [](Node*) {}, 0},
        {"same position", [](Node* n) { n->setPosition(5, 6); }, 0},
        {"new position", [](Node* n) { n->setPosition(5, 7); }, gx::VISIT_TRANSFORM_DIRTY},
        {"same X", [](Node* n) { n->setPositionX(5); }, 0},
        {"same Z", [](Node* n) { n->setPositionZ(0); }, 0},
        {"new Z", [](Node* n) { n->setVertexZ(1); }, gx::VISIT_TRANSFORM_DIRTY},
        {"same scale", [](Node* n) { n->setScale(1); }, 0},
        {"same scales", [](Node* n) { n->setScale(1, 1); }, 0},
        {"new scale Y", [](Node* n) { n->setScaleY(2); }, gx::VISIT_TRANSFORM_DIRTY},
        {"same skew", [](Node* n) { n->setSkewX(0); }, 0},
        {"new skew", [](Node* n) { n->setSkewY(10); }, gx::VISIT_TRANSFORM_DIRTY},
        {"same rotation", [](Node* n) { n->setRotation(0); }, 0},
        {"new rotation", [](Node* n) { n->setRotation(1); }, gx::VISIT_TRANSFORM_DIRTY},
        {"same 3-D rotation", [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); }, 0},
        {"quaternion always", [](Node* n) { n->setRotationQuat(gx::Quaternion::IDENTITY); },
         gx::VISIT_TRANSFORM_DIRTY},
        {"anchor within tolerance", [tiny](Node* n) { n->setAnchorPoint(Vec2(tiny, 0)); }, 0},
        {"new anchor", [](Node* n) { n->setAnchorPoint(Vec2(0.5f, 0)); }, gx::VISIT_TRANSFORM_DIRTY},
        {"size within tolerance", [tiny](Node* n) { n->setContentSize(Size(10 + tiny, 10)); }, 0},
        {"new size", [](Node* n) { n->setContentSize(Size(11, 10)); },
         gx::VISIT_TRANSFORM_DIRTY | gx::VISIT_SIZE_DIRTY},
        {"same ignore-anchor", [](Node* n) { n->setIgnoreAnchorPointForPosition(false); }, 0},
        {"new ignore-anchor", [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }, gx::VISIT_TRANSFORM_DIRTY},
        {"visible again", [](Node* n) { n->setVisible(true); }, 0},
        {"hidden then shown", [](Node* n) {
             n->setVisible(false);
             n->setVisible(true);
         }, gx::VISIT_TRANSFORM_DIRTY},
        {"same normalized", [](Node* n) { n->setPositionNormalized(Vec2(0, 0)); }, 0},
        {"explicit transform", [](Node* n) { n->setNodeToParentTransform(Mat4::IDENTITY); },
         gx::VISIT_TRANSFORM_DIRTY},
    };
    for (const Case& c : cases) {
        // A fresh node for each case keeps one change from showing up in the next.
        Probe* node = make("node");
        node->setContentSize(Size(10, 10));
        node->setPosition(5, 6);
        // Uses up the flags raised by creation and by the two setters above; without it they would
        // be part of what the second draw reports.
        visit(node);
        c.change(node);
        visit(node);
        EXPECT_EQ(node->lastDrawFlags, c.expected) << c.what;
    }
}

// --- the node-to-parent matrix -------------------------------------------------------

TEST_F(NodeTransformTest, TheAnchorPointSitsAtThePositionUnlessIgnored)
{
    Node* node = make("node");
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(10, 20);
    // The anchor in points is 0.5 x 100 = 50 and 0.5 x 50 = 25. That point lands on the position
    // (10, 20), so the box starts at 10 - 50 = -40 and 20 - 25 = -5.
    EXPECT_VEC2_NEAR(node->getAnchorPointInPoints(), 50, 25);
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(50, 25)), 10, 20);
    const Rect box = node->getBoundingBox();
    EXPECT_TRUE(box.equals(Rect(-40, -5, 100, 50))) << box.origin.x << "," << box.origin.y;

    // The position now places the node's origin, not its anchor, so (0, 0) maps to (10, 20).
    node->setIgnoreAnchorPointForPosition(true);
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(0, 0)), 10, 20);
}

TEST_F(NodeTransformTest, RotationScaleAndSkewActAboutTheAnchor)
{
    Node* node = make("node");

    // A pure rotation about Z, clockwise on screen.
    node->setRotation(30);
    const Mat4& m = node->getNodeToParentTransform();
    // The matrix is stored by columns: m[0] and m[1] are where the x axis goes, here (0.866,
    // -0.5). It points downwards, which is the clockwise turn.
    EXPECT_NEAR(m.m[0], std::cos(deg(30)), kTolerance);
    EXPECT_NEAR(m.m[1], -std::sin(deg(30)), kTolerance);
    EXPECT_NEAR(m.m[4], std::sin(deg(30)), kTolerance);
    EXPECT_NEAR(m.m[5], std::cos(deg(30)), kTolerance);
    // A plain rotation is kept as two equal rotation skews, so either getter returns it.
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 30);

    // The 3-D form with only Z is the same rotation.
    Node* same = make("same");
    same->setRotation3D(Vec3(0, 0, 30));
    // Compared exactly, without a tolerance: both setters have to lead to the very same matrix.
    EXPECT_EQ(same->getNodeToParentTransform(), node->getNodeToParentTransform());

    // Rotation skew: the X part alone turns one axis and leaves the other.
    Node* skewed = make("skewed");
    skewed->setRotationSkewX(30);
    const Mat4& k = skewed->getNodeToParentTransform();
    // The first column stays the untouched x axis; the second, the y axis, is turned to (0.5,
    // 0.866).
    EXPECT_NEAR(k.m[0], 1, kTolerance);
    EXPECT_NEAR(k.m[1], 0, kTolerance);
    EXPECT_NEAR(k.m[4], std::sin(deg(30)), kTolerance);
    EXPECT_NEAR(k.m[5], std::cos(deg(30)), kTolerance);

    // Scale and rotation about the anchor: the anchor stays at the position.
    Node* spun = make("spun");
    spun->setContentSize(Size(40, 20));
    spun->setAnchorPoint(Vec2(0.5f, 0.5f));
    spun->setPosition(100, 100);
    spun->setRotation(90);
    spun->setScale(2);
    // The anchor is (20, 10) in points and maps to the position whatever the scale and angle. For
    // (40, 10) the offset (20, 0) becomes (40, 0) when scaled and (0, -40) when turned, giving
    // (100, 60).
    EXPECT_VEC2_NEAR(spun->convertToWorldSpace(Vec2(20, 10)), 100, 100);
    // The right edge's middle: 20 points right of the anchor, scaled by 2,
    // turned a quarter clockwise.
    EXPECT_VEC2_NEAR(spun->convertToWorldSpace(Vec2(40, 10)), 100, 60);

    // Skew X of 45 degrees shears x by y.
    Node* sheared = make("sheared");
    // The shear adds tan(45) x y to x, so (0, 10) moves to (10, 10) while (10, 0), with y = 0,
    // stays.
    sheared->setSkewX(45);
    EXPECT_VEC2_NEAR(sheared->convertToWorldSpace(Vec2(0, 10)), 10, 10);
    EXPECT_VEC2_NEAR(sheared->convertToWorldSpace(Vec2(10, 0)), 10, 0);
}

TEST_F(NodeTransformTest, ScaleGettersAndTheUniformSetter)
{
    Node* node = make("node");
    // The two-argument form leaves Z alone.
    node->setScale(2, 2);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1);
    // The early return for an unchanged value has to look at Z as well as X and Y, or Z would stay
    // at 1 here.
    node->setScale(2);  // X and Y already 2: Z still changes
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2);
    node->setScale(3, 4);
    // With unequal scales getScale() returns the X part.
    EXPECT_FLOAT_EQ(node->getScale(), 3);
}

TEST_F(NodeTransformTest, AQuaternionSetsTheAnglesAndTheSameMatrix)
{
    Node* byAngle = make("byAngle");
    byAngle->setRotation(90);
    // A quaternion holds the sine and cosine of half the angle. For -90 degrees about Z these are
    // sin(-45) = -0.7071 and cos(-45) = 0.7071, and the node reports the angle with its sign
    // turned, as +90.
    Node* byQuat = make("byQuat");
    // The angle enters the quaternion negated: a quarter turn about -Z.
    byQuat->setRotationQuat(gx::Quaternion(0, 0, -std::sqrt(0.5f), std::sqrt(0.5f)));
    EXPECT_NEAR(byQuat->getRotation(), 90, kTolerance);
    EXPECT_NEAR(byQuat->getRotationSkewY(), 90, kTolerance);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(byQuat->getNodeToParentTransform().m[i], byAngle->getNodeToParentTransform().m[i], kTolerance);
}

TEST_F(NodeTransformTest, SetRotationEndsARotationSkewEvenWithTheSameAngle)
{
    Node* node = make("node");
    // Leaves X at 0 and Y at 10, so a setter that compared the X part alone would take
    // setRotation(0) for no change.
    node->setRotationSkewY(10);
    node->setRotation(0);  // the X part is 0 already; the Y part is not
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 0);
    EXPECT_TRUE(node->getNodeToParentTransform().isIdentity());
}

TEST_F(NodeTransformTest, ChainsOfParentsComposeAndInvert)
{
    Node* root = make("root");
    Node* parent = make("parent");
    Node* child = make("child");
    root->addChild(parent);
    parent->addChild(child);
    root->setPosition(1000, 0);
    parent->setPosition(100, 0);
    parent->setScale(2);
    child->setPosition(10, 10);

    // From the inside out: (10, 10) is scaled to (20, 20), moved by the parent to (120, 20) and by
    // the root to (1120, 20). The point (1, 1) starts as (11, 11) and ends at (1122, 22).
    EXPECT_VEC2_NEAR(child->convertToWorldSpace(Vec2(0, 0)), 1120, 20);
    EXPECT_VEC2_NEAR(child->convertToWorldSpace(Vec2(1, 1)), 1122, 22);
    EXPECT_VEC2_NEAR(child->convertToNodeSpace(Vec2(1122, 22)), 1, 1);

    // Up to an ancestor, that ancestor excluded.
    Vec3 p;
    // The root's own 1000 is left out, so x is 120 and not 1120.
    child->getNodeToParentTransform(root).transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_NEAR(p.x, 120, kTolerance);
    EXPECT_NEAR(p.y, 20, kTolerance);

    // The affine forms agree with the matrices.
    const gx::AffineTransform world = child->getNodeToWorldAffineTransform();
    EXPECT_VEC2_NEAR(gx::pointApplyAffineTransform(Vec2(1, 1), world), 1122, 22);
    const gx::AffineTransform back = child->getWorldToNodeAffineTransform();
    EXPECT_VEC2_NEAR(gx::pointApplyAffineTransform(Vec2(1122, 22), back), 1, 1);
    const gx::AffineTransform toRoot = child->getNodeToParentAffineTransform(root);
    EXPECT_VEC2_NEAR(gx::pointApplyAffineTransform(Vec2(0, 0), toRoot), 120, 20);
}

TEST_F(NodeTransformTest, ModelViewsFollowTurnsOnAndOffAndParentChanges)
{
    // A node goes from plain to turned, skewed and back, under a parent that
    // changes too; after each step the visit's model-view of the node and of
    // its child must be the matrices composed in full.
    Node* parent = make("parent");
    Node* node = make("node");
    Node* child = make("child");
    parent->addChild(node);
    node->addChild(child);
    node->setContentSize(Size(40, 20));
    // In points this is 0.25 x 40 = 10 and 0.5 x 20 = 10, the `anchor` passed to local() below;
    // the two have to be changed together.
    node->setAnchorPoint(Vec2(0.25f, 0.5f));
    child->setPosition(7, 3);

    // translate(position) x rotate(-z about Z) x skew x scale x translate(-anchor)
    auto local = [](const Vec3& position, float degrees, float skewX, const Vec3& scale, const Vec2& anchor) {
        // Builds the expected matrix from separate factors, independently of the node. Each Mat4
        // starts as the identity, which the skew factor relies on when it sets a single element.
        Mat4 m;
        Mat4::createTranslation(position.x, position.y, position.z, &m);
        Mat4 r;
        Mat4::createRotationZ(-deg(degrees), &r);
        Mat4 k;
        k.m[4] = std::tan(deg(skewX));
        Mat4 sc;
        Mat4::createScale(scale.x, scale.y, scale.z, &sc);
        Mat4 a;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0, &a);
        // The factors apply from right to left: anchor to the origin, skew, scale, rotation,
        // position. Scale stands left of skew, so with scale (2, -3) and skew 20 the shear element
        // is 2 x tan(20) = 0.728, not -3 x tan(20).
        return m * r * sc * k * a;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        // Both matrices describe the complete state after the step, not the step's own change.
        Mat4 parentLocal;
        Mat4 nodeLocal;
    };
    const Vec2 anchor(10, 10);
    Mat4 parentAt;
    Mat4::createTranslation(100, 50, 0, &parentAt);
    Mat4 parentTurned;
    Mat4::createRotationZ(-deg(45), &parentTurned);
    // The turn stands on the right, so the parent rotates about its own origin and then moves to
    // (100, 50).
    parentTurned = parentAt * parentTurned;
    // The changes add up, so the order of the rows matters and a new row has to account for those
    // before it. Returning from turned or skewed to plain must leave no old sine or tangent
    // behind. In the last row the expected position is (-5, 8) + (10, 10) = (5, 18), because
    // ignoring the anchor cancels the unscaled shift by it.
    const Step steps[] = {
        {"plain", [&] { node->setPosition(30, 40); }, Mat4::IDENTITY,
         local(Vec3(30, 40, 0), 0, 0, Vec3(1, 1, 1), anchor)},
        {"scaled, Z", [&] { node->setScale(2, -3); node->setPositionZ(5); }, Mat4::IDENTITY,
         local(Vec3(30, 40, 5), 0, 0, Vec3(2, -3, 1), anchor)},
        {"turned", [&] { node->setRotation(30); }, Mat4::IDENTITY,
         local(Vec3(30, 40, 5), 30, 0, Vec3(2, -3, 1), anchor)},
        {"parent moved while turned", [&] { parent->setPosition(100, 50); }, parentAt,
         local(Vec3(30, 40, 5), 30, 0, Vec3(2, -3, 1), anchor)},
        {"turned back", [&] { node->setRotation(0); }, parentAt,
         local(Vec3(30, 40, 5), 0, 0, Vec3(2, -3, 1), anchor)},
        {"skewed", [&] { node->setSkewX(20); }, parentAt, local(Vec3(30, 40, 5), 0, 20, Vec3(2, -3, 1), anchor)},
        {"unskewed, moved", [&] { node->setSkewX(0); node->setPosition(-5, 8); }, parentAt,
         local(Vec3(-5, 8, 5), 0, 0, Vec3(2, -3, 1), anchor)},
        {"identity quaternion", [&] { node->setRotationQuat(gx::Quaternion(0, 0, 0, 1)); }, parentAt,
         local(Vec3(-5, 8, 5), 0, 0, Vec3(2, -3, 1), anchor)},
        {"parent turned", [&] { parent->setRotation(45); }, parentTurned,
         local(Vec3(-5, 8, 5), 0, 0, Vec3(2, -3, 1), anchor)},
        {"anchor ignored", [&] { node->setIgnoreAnchorPointForPosition(true); }, parentTurned,
         local(Vec3(5, 18, 5), 0, 0, Vec3(2, -3, 1), anchor)},
    };
    Mat4 childLocal;
    Mat4::createTranslation(7, 3, 0, &childLocal);
    for (const Step& step : steps) {
        step.change();
        // Passes no parent flags, so the child, which never changes itself, is refreshed through
        // the flags that come down from the parent or the node.
        visit(parent);
        const Mat4 expectedNode = step.parentLocal * step.nodeLocal;
        const Mat4 expectedChild = expectedNode * childLocal;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(node->getModelViewTransform().m[i], expectedNode.m[i], kTolerance) << step.what << " " << i;
            EXPECT_NEAR(child->getModelViewTransform().m[i], expectedChild.m[i], kTolerance) << step.what << " " << i;
        }
    }
}

TEST_F(NodeTransformTest, TheInverseIsCachedAndASingularMatrixIsKept)
{
    Node* node = make("node");
    node->setPosition(10, 0);
    // Taken as a copy, so the later change of scale cannot alter it.
    const Mat4 inverse = node->getParentToNodeTransform();
    EXPECT_NEAR(inverse.m[12], -10, kTolerance);

    node->setScale(0);  // no inverse
    // With scale 0 there is nothing to invert, and the getter returns the node-to-parent matrix
    // itself. The loop below makes sure that no division by a zero determinant has left an
    // infinity or NaN.
    const Mat4& kept = node->getParentToNodeTransform();
    EXPECT_EQ(kept, node->getNodeToParentTransform());
    for (float v : kept.m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(NodeTransformTest, AnExplicitMatrixStaysUntilTheNextGeometricChange)
{
    Node* node = make("node");
    Mat4 explicitMatrix;
    Mat4::createTranslation(7, 8, 0, &explicitMatrix);
    node->setNodeToParentTransform(explicitMatrix);
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(0, 0)), 7, 8);
    // The matrix is rebuilt from the geometric values and the explicit one is dropped, not
    // combined: the result is (1, 1), not (8, 9).
    node->setPosition(1, 1);
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(0, 0)), 1, 1);
}

TEST_F(NodeTransformTest, AnAdditionalTransformAppliesAfterTheNodesOwn)
{
    Node* node = make("node");
    node->setPosition(10, 0);
    node->setScale(2);
    Mat4 extra;
    Mat4::createTranslation(5, 0, 0, &extra);
    // The origin maps to 10 + 2 x 5 = 20. In the opposite order the 5 would not be scaled and the
    // result would be 15.
    node->setAdditionalTransform(&extra);
    // own x extra: the extra translation is scaled by the node's own scale.
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(0, 0)), 20, 0);
    // Null takes the extra matrix away again, and the node's own position of 10 is back.
    node->setAdditionalTransform(nullptr);
    EXPECT_VEC2_NEAR(node->convertToWorldSpace(Vec2(0, 0)), 10, 0);
}

TEST_F(NodeTransformTest, BoundingBoxesSurroundTheTransformedCorners)
{
    Node* node = make("node");
    node->setContentSize(Size(100, 50));
    node->setRotation(90);
    // A quarter turn clockwise sends (x, y) to (y, -x), so the corners become (0, 0), (0, -100),
    // (50, 0) and (50, -100). The box around them starts at (0, -100) and measures 50 x 100.
    const Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 0, kTolerance);
    EXPECT_NEAR(box.origin.y, -100, kTolerance);
    EXPECT_NEAR(box.size.width, 50, kTolerance);
    EXPECT_NEAR(box.size.height, 100, kTolerance);
}

TEST_F(NodeTransformTest, TouchesConvertFromTheirGLLocation)
{
    Node* node = make("node");
    node->setPosition(30, 40);
    auto* touch = new gx::Touch();
    touch->updatePoint(0, 10, 20, 0.0f, 0.0f);
    const Vec2 gl = touch->getLocation();
    // Measured from the location the touch itself reports, so the expectation holds for any view
    // height.
    EXPECT_VEC2_NEAR(node->convertTouchToNodeSpace(touch), gl.x - 30, gl.y - 40);
    touch->release();
}

// --- visiting ---------------------------------------------------------------------------

TEST_F(NodeTransformTest, TheVisitDrawsNegativeZChildrenFirstThenTheNodeThenTheRest)
{
    Probe* root = make("root", &log);
    Probe* a = make("a", &log);
    root->addChild(make("zero", &log), 0);
    root->addChild(make("one", &log), 1);
    root->addChild(a, -1);
    root->addChild(make("minus-late", &log), -1);
    root->addChild(make("zero-late", &log), 0);
    a->addChild(make("a.under", &log), -5);
    a->addChild(make("a.over", &log), 5);

    visit(root);
    // The rule applies at each level: `a` draws its -5 child, itself, then its 5 child, before the
    // root's next child is visited. Children with equal z keep the order in which they were added.
    EXPECT_EQ(only(log, {"draw"}), (Strings{"a.under.draw", "a.draw", "a.over.draw", "minus-late.draw", "root.draw",
                                            "zero.draw", "zero-late.draw", "one.draw"}));
}

TEST_F(NodeTransformTest, EveryDrawSeesItsModelViewOnTheDirectorsStack)
{
    using Stack = gx::Director::MatrixStackType;
    struct StackProbe : Probe {
        using Probe::Probe;
        void draw(gx::Renderer* renderer, const Mat4& transform, uint32_t flags) override
        {
            Probe::draw(renderer, transform, flags);
            // Has to be checked during the draw, because the matrix is popped when the node's
            // visit ends. The base class draw comes first so that the transform is still recorded.
            onStack = gx::Director::getInstance()->getMatrix(Stack::ModelView) == transform;
        }
        bool onStack = false;
    };
    auto* parent = make<StackProbe>("parent");
    auto* child = make<StackProbe>("child");
    parent->addChild(child);
    parent->setPosition(3, 4);
    child->setPosition(1, 1);
    const Mat4 before = director->getMatrix(Stack::ModelView);
    visit(parent);
    EXPECT_TRUE(parent->onStack);
    EXPECT_TRUE(child->onStack);
    // Parent and child positions add up to (3 + 1, 4 + 1) = (4, 5).
    EXPECT_NEAR(child->lastDrawTransform.m[12], 4, kTolerance);
    EXPECT_NEAR(child->lastDrawTransform.m[13], 5, kTolerance);
    EXPECT_EQ(director->getMatrix(Stack::ModelView), before);  // popped again
}

TEST_F(NodeTransformTest, OnlyChangedPathsRecomputeTheirMatrices)
{
    Probe* parent = make("parent");
    Probe* child = make("child");
    parent->addChild(child);
    child->setPosition(1, 0);
    visit(parent);  // a new node's first visit computes everything
    EXPECT_EQ(child->lastDrawFlags, gx::VISIT_TRANSFORM_DIRTY | gx::VISIT_SIZE_DIRTY);
    EXPECT_NEAR(child->lastDrawTransform.m[12], 1, kTolerance);

    visit(parent);  // nothing changed: nothing recomputed
    // The first visit cleared the flags, so a second one without changes hands down 0.
    EXPECT_EQ(parent->lastDrawFlags, 0u);
    EXPECT_EQ(child->lastDrawFlags, 0u);

    // A moved parent: the child's own matrix is kept, its model-view is not.
    const Mat4 childOwn = child->getNodeToParentTransform();
    parent->setPosition(10, 0);
    visit(parent);
    EXPECT_EQ(child->lastDrawFlags, gx::VISIT_TRANSFORM_DIRTY);
    EXPECT_EQ(child->getNodeToParentTransform(), childOwn);
    // The parent's 10 plus the child's own 1: the model-view was composed anew from a local matrix
    // that did not change.
    EXPECT_NEAR(child->lastDrawTransform.m[12], 11, kTolerance);

    // The flags of a caller reach everything below.
    visit(parent, gx::VISIT_SIZE_DIRTY);
    // Exactly the flag passed in, as neither node has a change of its own.
    EXPECT_EQ(child->lastDrawFlags, gx::VISIT_SIZE_DIRTY);
}

TEST_F(NodeTransformTest, AnInvisibleNodeSkipsItsSubtreeWhichKeepsItsChanges)
{
    Probe* parent = make("parent", &log);
    Probe* child = make("child", &log);
    parent->addChild(child);
    visit(parent);
    log.clear();

    parent->setVisible(false);
    // Changed while the subtree is hidden. The next visit stops at the parent, so the child's flag
    // is not used up and waits for a visit that reaches it.
    child->setPosition(5, 5);
    visit(parent);
    EXPECT_TRUE(log.empty());

    parent->setVisible(true);
    visit(parent);
    EXPECT_EQ(only(log, {"draw"}), (Strings{"parent.draw", "child.draw"}));
    // Showing the node again marks it as changed, which refreshes the model-views below it even
    // though the parent has not moved.
    EXPECT_EQ(parent->lastDrawFlags, gx::VISIT_TRANSFORM_DIRTY);
    EXPECT_NEAR(child->lastDrawTransform.m[12], 5, kTolerance);
}

TEST_F(NodeTransformTest, NormalizedPositionsFollowTheParentsSize)
{
    Probe* parent = make("parent");
    Probe* child = make("child");
    parent->addChild(child);
    parent->setContentSize(Size(200, 100));
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    visit(parent);
    // The position is worked out during the visit: 0.5 x 200 = 100 and 0.5 x 100 = 50. Read before
    // the visit, it would not yet have followed the parent.
    EXPECT_VEC2_NEAR(child->getPosition(), 100, 50);
    EXPECT_NEAR(child->lastDrawTransform.m[12], 100, kTolerance);

    parent->setContentSize(Size(400, 200));
    visit(parent);
    EXPECT_VEC2_NEAR(child->getPosition(), 200, 100);

    // An explicit position ends the mode, even the very position it computed.
    child->setPosition(200, 100);
    // If the child were still following, it would move to (20, 10).
    parent->setContentSize(Size(40, 20));
    visit(parent);
    EXPECT_VEC2_NEAR(child->getPosition(), 200, 100);
}

TEST_F(NodeTransformTest, ANormalizedRootHasNoParentToFollow)
{
    Probe* root = make("root");
    root->setPositionNormalized(Vec2(0.5f, 0.5f));
    // The size flag normally prompts a normalized position to be worked out again. Without a
    // parent there is no size to take, so the position stays at (0, 0) and the node is still
    // drawn.
    visit(root, gx::VISIT_SIZE_DIRTY);
    EXPECT_VEC2_NEAR(root->getPosition(), 0, 0);
    EXPECT_EQ(root->draws, 1);
}

TEST_F(NodeTransformTest, TheCameraMaskDecidesWhatTheVisitingCameraDraws)
{
    gx::Camera* camera = gx::Camera::create();
    ASSERT_NE(camera, nullptr);
    Probe* parent = make("parent", &log);
    Probe* child = make("child", &log);
    parent->addChild(child);
    parent->setPosition(1, 0);
    gx::Camera::setVisitingCamera(camera);
    visit(parent);
    EXPECT_NEAR(child->lastDrawTransform.m[12], 1, kTolerance);

    // With false the children keep their mask of 1. The parent's mask 2 shares no bit with what
    // the camera sees so far, which takes it out of this camera's view.
    parent->setCameraMask(2, false);
    EXPECT_EQ(child->getCameraMask(), 1);
    EXPECT_FALSE(parent->isVisitableByVisitingCamera());
    parent->setPosition(50, 0);
    log.clear();
    visit(parent);
    // The parent is neither drawn nor refreshed; the child still is, with the
    // parent's last stored matrix.
    EXPECT_EQ(only(log, {"draw"}), (Strings{"child.draw"}));
    // Still the parent's old 1 and not 50: a node the camera does not see leaves its stored matrix
    // and its change flag as they were.
    EXPECT_NEAR(child->lastDrawTransform.m[12], 1, kTolerance);

    // A camera that sees the parent gets the change it kept.
    camera->setCameraFlag(2);
    log.clear();
    visit(parent);
    // The roles are reversed: the camera's flag 2 matches the parent, while the child's mask 1 has
    // no bit in common with it.
    EXPECT_EQ(only(log, {"draw"}), (Strings{"parent.draw"}));
    EXPECT_EQ(parent->lastDrawFlags, gx::VISIT_TRANSFORM_DIRTY);
    EXPECT_NEAR(parent->lastDrawTransform.m[12], 50, kTolerance);

    parent->setCameraMask(4);  // to the children too
    EXPECT_EQ(child->getCameraMask(), 4);
    // Mask 4 does not match the camera's flag 2 either, but without a visiting camera no mask is
    // applied.
    gx::Camera::setVisitingCamera(nullptr);
    EXPECT_TRUE(child->isVisitableByVisitingCamera());
}

// --- opacity and colour --------------------------------------------------------------

TEST_F(NodeTransformTest, OpacityCascadesWithTruncationWhenEnabled)
{
    Node* parent = make("parent");
    Node* full = make("full");
    Node* partial = make("partial");
    partial->setOpacity(100);
    parent->addChild(full);
    parent->addChild(partial);
    parent->setOpacity(128);
    // The parent's 128 stays its own until cascading is switched on.
    EXPECT_EQ(full->getDisplayedOpacity(), 255);  // not cascading yet

    parent->setCascadeOpacityEnabled(true);
    // 255 x 128 / 255 = 128.
    EXPECT_EQ(full->getDisplayedOpacity(), 128);
    EXPECT_EQ(partial->getDisplayedOpacity(), 50);  // 100 x 128 / 255 = 50.2
    // The node's own opacity is kept apart from the displayed one, which is what lets the children
    // return to 255 and 100 once cascading ends.
    EXPECT_EQ(partial->getOpacity(), 100);

    // A child added to a cascading parent takes its opacity at once.
    Node* late = make("late");
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(full->getDisplayedOpacity(), 255);
    EXPECT_EQ(partial->getDisplayedOpacity(), 100);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
}

TEST_F(NodeTransformTest, ColourCascadesPerChannelWhenEnabled)
{
    Node* grand = make("grand");
    Node* parent = make("parent");
    Node* child = make("child");
    grand->addChild(parent);
    parent->addChild(child);
    child->setColor(gx::Color3B(100, 100, 100));
    grand->setColor(gx::Color3B(255, 128, 0));
    grand->setCascadeColorEnabled(true);
    // The parent is white by default, so each channel comes out as the ancestor's: 255 x 128 / 255
    // = 128.
    EXPECT_EQ(parent->getDisplayedColor(), gx::Color3B(255, 128, 0));
    EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(100, 100, 100));  // the parent does not cascade

    parent->setCascadeColorEnabled(true);
    // The child is multiplied by the parent's displayed colour, which already includes the
    // grandparent's. With the parent's own white it would have stayed at 100 in every channel.
    EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(100, 50, 0));  // 100 x 128 / 255 = 50.2

    // Disabling colour cascading resets the children, not the node itself.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(100, 100, 100));
    // The parent still takes its colour from the grandparent, whose cascading is on.
    EXPECT_EQ(parent->getDisplayedColor(), gx::Color3B(255, 128, 0));
}

}  // namespace node_transform_test
