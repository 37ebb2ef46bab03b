// Layout managers, the layout container (types, parameters, backgrounds,
// clipping by stencil and scissor, read back from the frame), the layout
// component and focus passing.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>

#include <string>
#include <vector>

#include "foundation/ObjectFactory.h"
#include "support/PngEncode.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"
#include "ui/Scale9Sprite.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace layout_test {

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::LayoutComponent;
using gx::ui::LinearLayoutParameter;
using gx::ui::Margin;
using gx::ui::RelativeLayoutParameter;
using gx::ui::Widget;
using gx::ui::WidgetUtils;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Builds a bare widget of a fixed size. The anchor defaults to the bottom-left corner, so unless a
// test passes another one, an expected position reads directly as the widget's lower-left corner.
Widget* block(float w, float h, Vec2 anchor = Vec2(0, 0))
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(w, h));
    widget->setAnchorPoint(anchor);
    return widget;
}

// Builds the parameter that a horizontal or vertical layout reads from a child. The margin's order
// is left, top, right, bottom; with gravity NONE the tests below expect a child at the top of a
// row or the left of a column.
LinearLayoutParameter* linear(Margin margin, Gravity gravity = Gravity::NONE)
{
    auto* parameter = LinearLayoutParameter::create();
    parameter->setMargin(margin);
    parameter->setGravity(gravity);
    return parameter;
}

// Sets the type before a test adds children, because a relative layout hands a child its parameter
// as the child joins.
Layout* layoutOf(Layout::Type type, float w, float h)
{
    Layout* layout = Layout::create();
    layout->setLayoutType(type);
    layout->setContentSize(Size(w, h));
    return layout;
}

class LayoutTest : public UiTest {};

// A child's x is the previous child's right edge plus that child's right margin plus its own left
// margin: 10, then 110 + 5 + 10 = 125, then 225 + 5 + 10 = 240. With no gravity it sits at the
// top, so y is 100 - 40 = 60.
TEST_F(LayoutTest, AHorizontalLayoutLinesChildrenUpFromTheLeft)
{
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, 400, 100);
    for (int i = 0; i < 3; ++i) {
        Widget* child = block(100, 40);
        child->setLayoutParameter(linear(Margin(10, 0, 5, 0)));
        layout->addChild(child);
    }
    layout->forceDoLayout();
    const auto& children = layout->getChildren();
    EXPECT_EQ(children.at(0)->getPosition(), Vec2(10, 60));
    EXPECT_EQ(children.at(1)->getPosition(), Vec2(125, 60));
    EXPECT_EQ(children.at(2)->getPosition(), Vec2(240, 60));
}

// Gravity picks the edge across the line, and the anchor then shifts the position inside the
// child's box. The left margin is added and the top margin subtracted whatever the gravity: BOTTOM
// with a top margin of 20 lands at 0 - 20 = -20, and RIGHT with a left margin of 4 at 200 - 40 + 4
// = 164.
TEST_F(LayoutTest, GravityPlacesChildrenAcrossTheLine)
{
    struct Case {
        Layout::Type type;
        Gravity gravity;
        Margin margin;
        Vec2 anchor;
        // The position includes the anchor's share of the child. For TOP with a centre anchor, y
        // is 100 - 5 - 20 + 10 = 85 and x is half of 40.
        Vec2 expected;
    };
    // Layout 200 x 100, child 40 x 20.
    const Case cases[] = {
        {Layout::Type::HORIZONTAL, Gravity::NONE, Margin(), Vec2(0, 0), Vec2(0, 80)},
        {Layout::Type::HORIZONTAL, Gravity::TOP, Margin(0, 5, 0, 0), Vec2(0.5f, 0.5f), Vec2(20, 85)},
        {Layout::Type::HORIZONTAL, Gravity::BOTTOM, Margin(0, 20, 0, 0), Vec2(0, 0), Vec2(0, -20)},
        {Layout::Type::HORIZONTAL, Gravity::CENTER_VERTICAL, Margin(3, 0, 0, 0), Vec2(0, 0), Vec2(3, 40)},
        {Layout::Type::VERTICAL, Gravity::NONE, Margin(0, 10, 0, 0), Vec2(0, 0), Vec2(0, 70)},
        {Layout::Type::VERTICAL, Gravity::RIGHT, Margin(4, 0, 0, 0), Vec2(0, 1), Vec2(164, 100)},
        {Layout::Type::VERTICAL, Gravity::CENTER_HORIZONTAL, Margin(), Vec2(0.5f, 0.5f), Vec2(100, 90)},
    };
    for (const Case& c : cases) {
        // A fresh layout per row keeps one case's child from taking up room in the next.
        Layout* layout = layoutOf(c.type, 200, 100);
        Widget* child = block(40, 20, c.anchor);
        child->setLayoutParameter(linear(c.margin, c.gravity));
        layout->addChild(child);
        layout->forceDoLayout();
        // The type and gravity are printed as numbers so that a failing row of the table can be
        // found.
        EXPECT_EQ(child->getPosition(), c.expected) << int(c.type) << " gravity " << int(c.gravity);
    }
}

// Stacking runs downwards from the layout's height: the first child's y is 200 - 10 - 30 = 160,
// and its bottom margin of 5 is taken off before the second child is placed.
TEST_F(LayoutTest, AVerticalLayoutStacksChildrenFromTheTop)
{
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 100, 200);
    Widget* first = block(50, 30);
    first->setLayoutParameter(linear(Margin(0, 10, 0, 5)));
    // The centre anchor makes the scaled size show in both coordinates: x is half of the scaled
    // width 100, not half of 50.
    Widget* second = block(50, 40, Vec2(0.5f, 0.5f));
    second->setLayoutParameter(linear(Margin(0, 2, 0, 0)));
    second->setScale(2.0f);  // the bounding box counts: 100 x 80
    layout->addChild(first);
    layout->addChild(second);
    Widget* plain = block(10, 10);
    plain->setPosition(7, 7);
    layout->addChild(plain);
    // Set after addChild, so this parameter is the one in force at layout time whatever the layout
    // assigned when the child joined.
    plain->setLayoutParameter(gx::ui::LayoutParameter::create());  // not linear: left alone
    layout->forceDoLayout();
    EXPECT_EQ(first->getPosition(), Vec2(0, 160));
    // Top edge 160 - 5 = 155; minus the margin 2 and half of 80.
    EXPECT_EQ(second->getPosition(), Vec2(50, 113));
    EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
}

// Margins count only on the sides a child is aligned to. Left gives x = 1 + 20 = 21, right 200 - 3
// - 20 = 177, top y = 100 - 2 - 10 = 88 and bottom 4 + 10 = 14; on a centred axis the margins drop
// out, leaving 100 or 50.
TEST_F(LayoutTest, RelativeChildrenAlignToTheLayout)
{
    // Layout 200 x 100, child 40 x 20 with anchor (0.5, 0.5); margins 1, 2,
    // 3, 4 (left, top, right, bottom).
    struct Case {
        Align align;
        // The last row passes a raw 30 in place of a named alignment and expects exactly (0, 0),
        // with neither a margin nor the anchor's share added.
        Vec2 expected;
    };
    const Case cases[] = {
        {Align::NONE, Vec2(21, 88)},
        {Align::PARENT_TOP_LEFT, Vec2(21, 88)},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, Vec2(100, 88)},
        {Align::PARENT_TOP_RIGHT, Vec2(177, 88)},
        {Align::PARENT_LEFT_CENTER_VERTICAL, Vec2(21, 50)},
        {Align::CENTER_IN_PARENT, Vec2(100, 50)},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, Vec2(177, 50)},
        {Align::PARENT_LEFT_BOTTOM, Vec2(21, 14)},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, Vec2(100, 14)},
        {Align::PARENT_RIGHT_BOTTOM, Vec2(177, 14)},
        {static_cast<Align>(30), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
        Widget* child = block(40, 20, Vec2(0.5f, 0.5f));
        layout->addChild(child);
        // The test sets no parameter itself: it edits the one the layout attached in addChild. The
        // assertion after it leaves the test before a null pointer could be used.
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        ASSERT_NE(parameter, nullptr) << "a relative layout gives its children a relative parameter";
        parameter->setAlign(c.align);
        parameter->setMargin(Margin(1, 2, 3, 4));
        layout->forceDoLayout();
        EXPECT_EQ(child->getPosition(), c.expected) << int(c.align);
    }
}

// The margin facing the sibling sets the gap, and on the other axis the margin of the aligned side
// counts, or none when centred. ABOVE_LEFTALIGN gives x = 80 + 1 = 81 and y = 60 + 4 = 64;
// LEFT_OF_TOPALIGN gives x = 80 - 10 - 3 = 67 and y = 60 - 10 - 2 = 48; BELOW_CENTER gives x = 100
// - 5 = 95 and y = 40 - 10 - 2 = 28.
TEST_F(LayoutTest, RelativeChildrenAlignToNamedSiblingsPlacedFirst)
{
    // The sibling: 40 x 20 at the layout's centre (80..120 x 40..60); the
    // child 10 x 10, anchor (0, 0), margins 1, 2, 3, 4.
    struct Case {
        Align align;
        Vec2 expected;
    };
    const Case cases[] = {
        {Align::LOCATION_ABOVE_LEFTALIGN, Vec2(81, 64)},   {Align::LOCATION_ABOVE_CENTER, Vec2(95, 64)},
        {Align::LOCATION_ABOVE_RIGHTALIGN, Vec2(107, 64)}, {Align::LOCATION_LEFT_OF_TOPALIGN, Vec2(67, 48)},
        {Align::LOCATION_LEFT_OF_CENTER, Vec2(67, 45)},    {Align::LOCATION_LEFT_OF_BOTTOMALIGN, Vec2(67, 44)},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, Vec2(121, 48)}, {Align::LOCATION_RIGHT_OF_CENTER, Vec2(121, 45)},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, Vec2(121, 44)}, {Align::LOCATION_BELOW_LEFTALIGN, Vec2(81, 28)},
        {Align::LOCATION_BELOW_CENTER, Vec2(95, 28)},      {Align::LOCATION_BELOW_RIGHTALIGN, Vec2(107, 28)},
    };
    for (const Case& c : cases) {
        Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
        // The child comes first, so it waits a pass for its sibling.
        Widget* child = block(10, 10);
        layout->addChild(child);
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        parameter->setAlign(c.align);
        // This name is matched against the relative name in a sibling's parameter, not against the
        // name of a widget.
        parameter->setRelativeToWidgetName("anchor");
        parameter->setMargin(Margin(1, 2, 3, 4));
        Widget* sibling = block(40, 20, Vec2(0.5f, 0.5f));
        layout->addChild(sibling);
        auto* siblingParameter = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        // Centring does not depend on another widget, so the sibling can be placed first and the
        // child then measured from it.
        siblingParameter->setAlign(Align::CENTER_IN_PARENT);
        // Without this name the child's reference would find no sibling, a case the next test
        // covers.
        siblingParameter->setRelativeName("anchor");
        layout->forceDoLayout();
        EXPECT_EQ(child->getPosition(), c.expected) << int(c.align);
    }
}

// Two ways a reference can fail to resolve. A name nobody carries still gets the child placed,
// measured from (0, 0); two children that wait for each other are never placed and keep their
// positions, and the layout must still finish.
TEST_F(LayoutTest, UnknownSiblingsAndCyclesInARelativeLayout)
{
    Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
    Widget* lost = block(10, 10);
    Widget* first = block(10, 10);
    Widget* second = block(10, 10);
    // Positions no alignment here would produce, so an untouched child can be told from one moved
    // to the origin.
    first->setPosition(33, 33);
    second->setPosition(44, 44);
    for (Widget* w : {lost, first, second})
        layout->addChild(w);
    // Valid only after addChild, since it is the relative layout that attaches the parameter being
    // cast.
    auto parameter = [](Widget* w) { return dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter()); };
    parameter(lost)->setAlign(Align::LOCATION_BELOW_CENTER);
    parameter(lost)->setRelativeToWidgetName("nobody");
    parameter(lost)->setMargin(Margin(1, 2, 3, 4));
    // From here the cycle is built: first refers to second and second refers back to first.
    parameter(first)->setRelativeName("first");
    parameter(first)->setRelativeToWidgetName("second");
    parameter(first)->setAlign(Align::LOCATION_ABOVE_CENTER);
    parameter(second)->setRelativeName("second");
    parameter(second)->setRelativeToWidgetName("first");
    parameter(second)->setAlign(Align::LOCATION_BELOW_CENTER);
    layout->forceDoLayout();
    // The left margin of 1 has no effect because BELOW_CENTER centres the child horizontally.
    EXPECT_EQ(lost->getPosition(), Vec2(0, -2));  // (0, 0) and its top margin
    EXPECT_EQ(first->getPosition(), Vec2(33, 33));
    EXPECT_EQ(second->getPosition(), Vec2(44, 44));
}

// A new layout is absolute: it gives children no parameter and leaves their positions alone.
// Changing the type later must also fit out the children that are already there.
TEST_F(LayoutTest, TheTypeGivesChildrenTheirParametersAndAbsoluteMovesNothing)
{
    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(layout->getContentSize(), Size(0, 0));
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    layout->setContentSize(Size(200, 100));
    Widget* child = block(20, 20);
    child->setPosition(50, 60);
    layout->addChild(child);
    EXPECT_EQ(child->getLayoutParameter(), nullptr);
    layout->forceDoLayout();
    EXPECT_EQ(child->getPosition(), Vec2(50, 60));

    // The child joined before this call, so the change of type itself has to replace its
    // parameter; the steps below go from linear to relative and back.
    layout->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()), nullptr);
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()), nullptr);

    // The layout places children when it is drawn, after each change.
    scene->addChild(layout);
    frame(kFrame);
    // The last type set was HORIZONTAL, so the child sits at the top left: y is 100 - 20 = 80.
    EXPECT_EQ(child->getPosition(), Vec2(0, 80));
    // Moving a child by hand does not ask for a new layout, so the position survives the next
    // frame.
    child->setPosition(5, 5);
    frame(kFrame);
    EXPECT_EQ(child->getPosition(), Vec2(5, 5));
    // Adding a child does ask for one. The first child keeps its place at the head of the row and
    // returns to (0, 80).
    layout->addChild(block(10, 10));
    frame(kFrame);
    EXPECT_EQ(child->getPosition(), Vec2(0, 80));
}

// --- backgrounds and clipping, read back ---

TEST_F(LayoutTest, SolidAndGradientBackgrounds)
{
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, 100, 100);
    // The layout now covers 20..120 on both axes, so (70, 70) is inside and x = 125 is outside.
    layout->setPosition(20, 20);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(gx::Color3B(0, 0, 255));
    scene->addChild(layout);
    frame(kFrame);
    EXPECT_EQ(pixel(70, 70), kBluePixel);
    EXPECT_NE(pixel(125, 70), kBluePixel);

    // The layout reaches x = 170 after this, so (160, 70) turns blue only if the background
    // follows the new size.
    layout->setContentSize(Size(150, 100));
    frame(kFrame);
    EXPECT_EQ(pixel(160, 70), kBluePixel);

    // This overload sets the start and end colours of the gradient; the one with a single colour
    // above serves the solid type.
    layout->setBackGroundColor(gx::Color3B(255, 0, 0), gx::Color3B(0, 255, 0));
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    frame(kFrame);
    // Downwards from red at the top to green at the bottom.
    const Pixel top = pixel(70, 117);
    const Pixel bottom = pixel(70, 22);
    EXPECT_GT(top.r, 230);
    EXPECT_LT(top.g, 25);
    EXPECT_GT(bottom.g, 230);
    EXPECT_LT(bottom.r, 25);

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    frame(kFrame);
    // Compares with a point far from the layout, so the test does not depend on the frame's clear
    // colour.
    EXPECT_EQ(pixel(70, 70), pixel(250, 250));
}

// The clipping rectangle is in world coordinates and is read after a frame has been drawn. A
// nested layout's rectangle is its own area cut by the enclosing one.
TEST_F(LayoutTest, ScissorClippingCutsChildrenAndNestsByOverlap)
{
    Layout* outer = layoutOf(Layout::Type::ABSOLUTE, 100, 100);
    outer->setPosition(20, 20);  // 20..120
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    // Larger than the layout on all sides (world 0..300), so without clipping the red would show
    // at both outside points.
    outer->addChild(box(kRed, -20, -20, 300, 300));
    scene->addChild(outer);
    frame(kFrame);
    EXPECT_EQ(pixel(25, 25), kRedPixel);
    EXPECT_EQ(pixel(115, 115), kRedPixel);
    EXPECT_NE(pixel(15, 60), kRedPixel);
    EXPECT_NE(pixel(125, 60), kRedPixel);
    EXPECT_TRUE(outer->getClippingRect().equals(Rect(20, 20, 100, 100)));

    // Half outside the outer layout: clipped to the overlap.
    Layout* inner = layoutOf(Layout::Type::ABSOLUTE, 100, 100);
    // The overlap of 80..180 with the outer 20..120 is 80..120, hence the expected rectangle of 40
    // x 40 at (80, 80).
    inner->setPosition(60, 60);  // world 80..180
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    inner->addChild(box(kGreen, -100, -100, 400, 400));
    outer->addChild(inner);
    frame(kFrame);
    EXPECT_TRUE(inner->getClippingRect().equals(Rect(80, 80, 40, 40))) << inner->getClippingRect().size.width;
    EXPECT_EQ(pixel(100, 100), kGreenPixel);
    // Inside the outer clip but outside the inner one, so the outer red must still show although
    // the green box extends over this point.
    EXPECT_EQ(pixel(60, 60), kRedPixel);
    EXPECT_NE(pixel(130, 130), kGreenPixel);

    // Moving the inner layout itself moves its rectangle; wholly outside,
    // it has none.
    inner->setPosition(200, 60);
    frame(kFrame);
    // The inner layout now starts at world x = 220, past the outer edge at 120. The empty overlap
    // gives a width of zero, and the red below shows again at (100, 100).
    EXPECT_EQ(inner->getClippingRect().size.width, 0.0f);
    EXPECT_EQ(pixel(100, 100), kRedPixel);
}

// Runs the same checks as the scissor test through the stencil, then switches type while clipping
// is on, resizes and turns clipping off.
TEST_F(LayoutTest, StencilClippingCutsChildrenAndSwitchingTypeKeepsItOn)
{
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, 100, 100);
    layout->setPosition(20, 20);
    layout->setClippingEnabled(true);  // the stencil by default
    layout->addChild(box(kRed, -20, -20, 300, 300));
    scene->addChild(layout);
    frame(kFrame);
    EXPECT_EQ(pixel(25, 25), kRedPixel);
    EXPECT_EQ(pixel(115, 115), kRedPixel);
    EXPECT_NE(pixel(15, 60), kRedPixel);
    EXPECT_NE(pixel(125, 60), kRedPixel);
    EXPECT_NE(pixel(60, 125), kRedPixel);

    // Changed while clipping is enabled: the setting must stay on and the next frame must be cut
    // by the new method.
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isClippingEnabled());
    frame(kFrame);
    EXPECT_NE(pixel(125, 60), kRedPixel);
    EXPECT_EQ(pixel(60, 60), kRedPixel);

    layout->setClippingType(Layout::ClippingType::STENCIL);
    // The layout shrinks to 20..70, so x = 60 stays inside and x = 75 falls outside.
    layout->setContentSize(Size(50, 50));  // the stencil follows the size
    frame(kFrame);
    EXPECT_EQ(pixel(60, 60), kRedPixel);
    EXPECT_NE(pixel(75, 60), kRedPixel);

    layout->setClippingEnabled(false);
    frame(kFrame);
    // The same point was cut off earlier; with clipping off, the oversized box reaches it.
    EXPECT_EQ(pixel(125, 60), kRedPixel);
}

// The widget straddles the clip's right edge at x = 120: a touch at 135 hits the widget but not
// the clip, while one at 105 lies in both.
TEST_F(LayoutTest, AWidgetUnderAClippingLayoutTakesTouchesOnlyInsideTheClip)
{
    Layout* clip = layoutOf(Layout::Type::ABSOLUTE, 100, 100);
    clip->setPosition(20, 20);  // 20..120
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    Widget* widget = block(60, 60, Vec2(0.5f, 0.5f));
    widget->setPosition(100, 50);  // world 90..150 x 40..100
    widget->setTouchEnabled(true);
    std::vector<std::string> phases;
    // The listener writes to a local vector by reference, so touches may be sent only while this
    // test body is running.
    widget->addTouchEventListener([&](gx::Ref*, Widget::TouchEventType type) {
        phases.push_back(type == Widget::TouchEventType::BEGAN ? "began" : "other");
    });
    clip->addChild(widget);
    frame(kFrame);

    begin(135, 70);  // on the widget, outside the clip
    end(135, 70);
    EXPECT_TRUE(phases.empty());
    begin(105, 70);
    end(105, 70);
    EXPECT_EQ(phases.front(), "began");
}

// A plain image keeps its texture size and is centred; a nine-sliced one fills the layout, with
// the border at its own thickness and the middle stretched.
TEST_F(LayoutTest, AnImageBackgroundPlainOrNineSliced)
{
    // A 30 x 30 picture: red border 10, green centre.
    const std::string path = writePicture(tempDir("layout-background") + "/frame.png", 30, 30, kGreen, 10, kRed);

    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, 120, 90);
    layout->setPosition(20, 20);  // 20..140 x 20..110, centre (80, 65)
    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getBackGroundImage(), nullptr);
    layout->setBackGroundImage(path);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(30, 30));
    scene->addChild(layout);
    frame(kFrame);
    // Its own size, centred: 65..95 x 50..80.
    EXPECT_EQ(pixel(80, 65), kGreenPixel);
    // The picture starts at x = 65 and its border is 10 wide, so red covers 65..75.
    EXPECT_EQ(pixel(68, 65), kRedPixel);
    // Inside the layout but left of the picture: nothing is drawn there, so it matches an empty
    // part of the frame.
    EXPECT_EQ(pixel(60, 65), pixel(250, 250));

    // The insets mark the middle third of the picture as the part that stretches. They are set
    // before slicing is enabled and must still apply once it is.
    layout->setBackGroundImageCapInsets(Rect(10, 10, 10, 10));
    layout->setBackGroundImageScale9Enabled(true);
    frame(kFrame);
    // The picture now spans 20..140 x 20..110 with a border of 10: x = 25 and 135 and y = 105 fall
    // in the border, while x = 35 is already past it.
    EXPECT_EQ(pixel(25, 65), kRedPixel);
    EXPECT_EQ(pixel(35, 65), kGreenPixel);
    EXPECT_EQ(pixel(135, 65), kRedPixel);
    EXPECT_EQ(pixel(80, 105), kRedPixel);

    // At 20..80 the border covers 70..80, so (75, 75) is red: the corner kept its size of 10 while
    // the middle shrank.
    layout->setContentSize(Size(60, 60));
    frame(kFrame);
    EXPECT_EQ(pixel(75, 75), kRedPixel);
    EXPECT_EQ(pixel(50, 50), kGreenPixel);
}

// The start and end colours differ in every channel, so a clone that swapped or mixed them up
// would fail. Children are cloned too.
TEST_F(LayoutTest, ACloneCarriesTheLayoutsOwnSettings)
{
    Layout* model = layoutOf(Layout::Type::VERTICAL, 100, 80);
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setBackGroundColor(gx::Color3B(1, 2, 3), gx::Color3B(4, 5, 6));
    model->setBackGroundColorOpacity(100);
    model->setBackGroundColorVector(Vec2(1, 0));
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    model->addChild(block(10, 10));

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(copy->getBackGroundStartColor(), gx::Color3B(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundEndColor(), gx::Color3B(4, 5, 6));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 100);
    EXPECT_EQ(copy->getBackGroundColorVector(), Vec2(1, 0));
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    // The model's child got its linear parameter from the vertical layout, not from the test; the
    // cloned child needs one as well, or the copy could not place it.
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

TEST_F(LayoutTest, TheObjectFactoryMakesLayoutsByName)
{
    // The lookup is by the registered string, so renaming the registration breaks this test even
    // if the class stays the same.
    const auto* info = gx::ObjectFactory::getInstance()->findType("Layout");
    ASSERT_NE(info, nullptr);
    gx::Ref* made = info->createFunction();
    // The factory returns the base type; the cast proves that the object really is a layout and
    // also fails on a null result.
    EXPECT_NE(dynamic_cast<Layout*>(made), nullptr);
}

// --- focus ---

class LayoutFocusTest : public UiTest {
protected:
    // Builds a row of three focusable items, 40 wide and without margins, at x 0..40, 40..80 and
    // 80..120.
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        row = layoutOf(Layout::Type::HORIZONTAL, 200, 40);
        for (int i = 0; i < 3; ++i) {
            Widget* item = block(40, 40);
            item->setName("item" + std::to_string(i));
            row->addChild(item);
            items.push_back(item);
        }
        scene->addChild(row);
        // A frame is drawn so that the items have their places in the row before a test moves the
        // focus.
        frame(kFrame);
    }

    // The focused widget is global state kept by Widget, not by the row; "none" stands for no
    // focus and keeps a null pointer from being read.
    std::string focused() const
    {
        Widget* w = Widget::getCurrentFocusedWidget();
        return w ? w->getName() : "none";
    }

    // Plain pointers that hold no reference: the scene keeps the row and the row keeps its items,
    // so a test that takes the row out of the scene must retain it meanwhile.
    Layout* row = nullptr;
    // In left-to-right order, so the index matches the place in the row.
    std::vector<Widget*> items;
};

// findNextFocusedWidget both returns the next widget and moves the focus to it, so the calls build
// on one another and their order matters.
TEST_F(LayoutFocusTest, FocusMovesAlongARowAndStopsOrWrapsAtItsEnds)
{
    items[0]->requestFocus();
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[0]), items[1]);
    EXPECT_EQ(focused(), "item1");
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[1]), items[2]);
    // Past the end without a loop: the focus stays.
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[2]), items[2]);
    EXPECT_EQ(focused(), "item2");
    // Across the row with no enclosing layout: stays.
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::UP, items[2]), items[2]);

    // With the loop on, the same step past the end wraps: right from item 2 gives item 0, and left
    // from item 0 gives item 2, where the focus ends.
    row->setLoopFocus(true);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[2]), items[0]);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::LEFT, items[0]), items[2]);
    EXPECT_EQ(focused(), "item2");
}

TEST_F(LayoutFocusTest, ChildrenThatTakeNoFocusAreSkipped)
{
    // Still in the row and still taking up room; the search passes over it in both directions.
    items[1]->setFocusEnabled(false);
    items[0]->requestFocus();
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[0]), items[2]);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::LEFT, items[2]), items[0]);

    // None of them can: the search ends.
    for (Widget* item : items)
        item->setFocusEnabled(false);
    // With the loop on, a search that finds no taker could go round for ever. It has to stop on
    // coming back to its start, and it returns that widget although it cannot take focus.
    row->setLoopFocus(true);
    EXPECT_EQ(row->findNextFocusedWidget(Widget::FocusDirection::RIGHT, items[0]), items[0]);
}

TEST_F(LayoutFocusTest, AFocusedLayoutPassesTheFocusToTheNearestChild)
{
    Layout* column = layoutOf(Layout::Type::VERTICAL, 200, 200);
    // The row is moved to a new parent. The extra reference keeps it alive between leaving the
    // scene and joining the column, and the release after addChild balances it.
    row->retain();
    row->removeFromParent();
    column->addChild(row);
    row->release();
    Widget* below = block(40, 40);
    below->setName("below");
    column->addChild(below);
    scene->addChild(column);
    frame(kFrame);
    // Row at the top (y 160..200), below under it (y 120..160), x 0..40.

    // Down from the middle item leaves the row for the widget below.
    items[1]->requestFocus();
    // The search starts at the item and climbs: a horizontal row has no neighbour downwards, so
    // the enclosing vertical layout picks the next child.
    EXPECT_EQ(items[1]->findNextFocusedWidget(Widget::FocusDirection::DOWN, items[1]), below);
    EXPECT_EQ(focused(), "below");
    // Up from below enters the row and lands on its nearest item.
    EXPECT_EQ(below->findNextFocusedWidget(Widget::FocusDirection::UP, below), items[0]);
    // Distance decides, not the item focused last: below lies at x 0..40, directly under item 0,
    // although item 1 had the focus before.
    EXPECT_EQ(focused(), "item0");
}

// --- the layout component ---

TEST_F(LayoutTest, TheLayoutComponentKeepsMarginsAndFractions)
{
    // Plain nodes, not widgets: the component works on the node that owns it and measures against
    // that node's parent.
    auto* parent = gx::Node::create();
    parent->setContentSize(Size(200, 100));
    auto* child = gx::Node::create();
    child->setContentSize(Size(20, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(30, 20);
    parent->addChild(child);
    auto* component = LayoutComponent::create();
    child->addComponent(component);
    EXPECT_EQ(child->getComponent("__ui_layout"), component);

    // Reads the margins from the current geometry. The child spans x 20..40 and y 15..25 in a 200
    // x 100 parent, which leaves 20 on the left, 160 on the right, 15 below and 75 above.
    component->refreshHorizontalMargin();
    component->refreshVerticalMargin();
    EXPECT_EQ(component->getLeftMargin(), 20.0f);
    EXPECT_EQ(component->getRightMargin(), 160.0f);
    EXPECT_EQ(component->getBottomMargin(), 15.0f);
    EXPECT_EQ(component->getTopMargin(), 75.0f);

    component->setPercentContentSizeEnabled(true);
    // Fractions of the parent's size, applied at once: 0.5 * 200 = 100 and 0.2 * 100 = 20.
    component->setPercentContentSize(Vec2(0.5f, 0.2f));
    EXPECT_EQ(child->getContentSize(), Size(100, 20));

    // Keeps to the right and top edges when the parent grows.
    component->setHorizontalEdge(LayoutComponent::HorizontalEdge::RIGHT);
    component->setVerticalEdge(LayoutComponent::VerticalEdge::TOP);
    // Measured again because the child's size has changed, and before the parent grows, so the
    // values held are those of the old 200 x 100 parent.
    component->refreshHorizontalMargin();
    component->refreshVerticalMargin();
    parent->setContentSize(Size(400, 200));
    // The parent is a plain node, so the test asks for the layout itself. The fractions now give
    // 0.5 * 400 = 200 by 0.2 * 200 = 40.
    WidgetUtils::doLayout(parent);
    EXPECT_EQ(child->getContentSize(), Size(200, 40));
    // The anchor is the centre, so the position lies the margin plus half the child's size, 100
    // and 20, in from the right and top edges.
    EXPECT_EQ(child->getPosition(), Vec2(400 - (component->getRightMargin() + 100), 200 - (component->getTopMargin() + 20)));

    // An inactive component leaves the child where it was put, even when a layout is asked for.
    component->setActiveEnabled(false);
    child->setPosition(1, 1);
    WidgetUtils::doLayout(parent);
    EXPECT_EQ(child->getPosition(), Vec2(1, 1));
}

// An inset wider than the texture collapses to a strip one unit wide at the middle: width 20 on a
// texture of 10 gives x = 5 and width 1, while y and height stay. Height works the same way. A
// texture of size zero gives zero instead of one, and an inset that fits comes back unchanged.
TEST(WidgetUtilsTest, CapInsetsAreRestrictedToTheTexture)
{
    struct Case {
        Rect insets;
        Size texture;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(2, 3, 20, 4), Size(10, 10), Rect(5, 3, 1, 4)},
        {Rect(2, 3, 4, 20), Size(10, 10), Rect(2, 5, 4, 1)},
        {Rect(2, 3, 4, 4), Size(0, 0), Rect(0, 0, 0, 0)},
        {Rect(1, 1, 8, 8), Size(10, 10), Rect(1, 1, 8, 8)},
    };
    for (const Case& c : cases) {
        const Rect r = WidgetUtils::restrictCapInsetRect(c.insets, c.texture);
        // Prints the four numbers of the actual rectangle, since a bare equals() would report only
        // false.
        EXPECT_TRUE(r.equals(c.expected)) << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
    }
}

}  // namespace layout_test
}  // namespace gxtest
