// The widget base: touch phases and the pressed look through the
// dispatcher, refusals, propagation to enclosing widgets, enabled and bright,
// percent sizes and positions, flips, clones, layout parameters and focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/EventDispatcher.h"
#include "foundation/EventFocus.h"
#include "foundation/EventListener.h"
#include "foundation/EventListenerTouch.h"
#include "ui/UiFixture.h"
#include "ui/Widget.h"

namespace gxtest {
namespace widget_test {

using gx::Size;
using gx::Vec2;
using gx::ui::LayoutParameter;
using gx::ui::LinearLayoutParameter;
using gx::ui::RelativeLayoutParameter;
using gx::ui::Widget;
using Log = std::vector<std::string>;

// Gives the touch phases the words that the expected logs are spelled with, so changing one here
// breaks the comparisons in the tests below.
const char* phase(Widget::TouchEventType type)
{
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELED:
        return "canceled";
    }
    // Reached only by a value outside the four phases, which then shows up in a log comparison as
    // "?".
    return "?";
}

// Records its look changes and the touch phases it intercepts.
class Probe : public Widget {
public:
    // Builds a ready probe in two steps, constructor then init, and hands it to the autorelease
    // pool, so a caller must add it to a parent to keep it beyond the pool's next drain. Size,
    // touch and listener are set here and not in the constructor, so a clone has to receive them
    // by property copying.
    static Probe* make(const std::string& name, Log* log, float w = 40.0f, float h = 40.0f)
    {
        auto* probe = new Probe(name, log);
        probe->init();
        probe->autorelease();
        probe->setContentSize(Size(w, h));
        probe->setTouchEnabled(true);
        // The listener keeps the name by value and the log by pointer. A clone that takes over
        // this listener therefore still reports under the model's name, which the clone test
        // relies on.
        probe->addTouchEventListener(
            [log, name](gx::Ref*, TouchEventType type) { log->push_back(name + " " + phase(type)); });
        return probe;
    }

    // Logs before calling the base, so the nearer widget's line comes ahead of the outer one's
    // when a phase travels up the tree. Leaving out the base call would replace the widget's own
    // handling and not just observe it.
    void interceptTouchEvent(TouchEventType event, Widget* sender, gx::Touch* touch) override
    {
        // A sender that is not a Probe is written as "?", since a plain widget has no probe name
        // to show.
        auto* probe = dynamic_cast<Probe*>(sender);
        _log->push_back(_name + " intercepts " + phase(event) + " of " + (probe ? probe->_name : "?"));
        Widget::interceptTouchEvent(event, sender, touch);
    }

    using Widget::copyProperties;

protected:
    // Protected, so that probes come from make or from cloning, both of which call init and
    // autorelease.
    Probe(std::string name, Log* log) : _name(std::move(name)), _log(log) {}

    // The three look hooks write a line through look and do not call the base versions. They stay
    // silent until a test sets recordLooks.
    void onPressStateChangedToNormal() override { look("normal"); }
    void onPressStateChangedToPressed() override { look("pressed"); }
    void onPressStateChangedToDisabled() override { look("disabled"); }
    // Supplies the empty probe that clone fills. It shares the model's log and adds an apostrophe
    // to the name, so a copy of "w" records its intercepts and looks as "w'". recordLooks is not
    // carried over here and starts false.
    Widget* createCloneInstance() override
    {
        auto* probe = new Probe(_name + "'", _log);
        probe->init();
        probe->autorelease();
        return probe;
    }

private:
    void look(const char* name)
    {
        // Looks are off by default because a press changes the look as well. Otherwise tests that
        // compare touch phases alone would find extra lines such as "w look pressed" in their
        // logs.
        if (_log && recordLooks)
            _log->push_back(_name + " look " + name);
    }

public:
    bool recordLooks = false;

private:
    std::string _name;
    // Not owned: the log belongs to the fixture and must outlive the probe and its clones.
    Log* _log;
};

// Adds to the UI fixture a log shared by the probes and a listener behind the widgets that writes
// "passed on" for a touch no widget swallowed. Tests compare the whole log, so the order of the
// lines is checked too.
class WidgetTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in the base set-up returns early from that function only, so it has to
        // be checked before director and scene are used.
        if (HasFatalFailure())
            return;
        fallback = gx::EventListenerTouchOneByOne::create();
        // Returning false declines the touch, so the fallback hears nothing of its later phases
        // and a touch that gets through leaves a single "passed on".
        fallback->onTouchBegan = [this](gx::Touch*, gx::Event*) {
            log.push_back("passed on");
            return false;
        };
        // A positive fixed priority places the fallback after the listeners of the scene graph.
        // With swallowing off, the log therefore reads "w began" and then "passed on".
        director->getEventDispatcher()->addEventListenerWithFixedPriority(fallback, 1);
    }

    void TearDown() override
    {
        // The fallback's callback captures this fixture, so it is taken out before the base tears
        // the scene down. director is checked because set-up may have failed before it existed.
        if (director)
            director->getEventDispatcher()->removeEventListener(fallback);
        UiTest::TearDown();
    }

    // A 40 x 40 probe centred at (100, 100): 80..120 on both axes.
    Probe* placed(const std::string& name, gx::Node* parent = nullptr)
    {
        Probe* probe = Probe::make(name, &log);
        probe->setPosition(100.0f, 100.0f);
        (parent ? parent : static_cast<gx::Node*>(scene))->addChild(probe);
        return probe;
    }

    Log log;
    gx::EventListenerTouchOneByOne* fallback = nullptr;
};

// Follows one finger over a widget covering 80..120 on both axes. Where the finger is at release
// decides between ended and canceled, and leaving in between does no harm if it comes back.
TEST_F(WidgetTest, ReleasingOnTheWidgetEndsAndElsewhereCancels)
{
    Probe* widget = placed("w");
    // A frame of no length visits the scene without advancing time, so that it is ready for
    // touches. The other touch tests here do the same before their first begin.
    frame(0.0f);
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));

    begin(100.0f, 100.0f);
    EXPECT_TRUE(widget->isHighlighted());
    // x = 130 lies past the right edge at 120. The widget keeps the touch and still reports "w
    // moved"; only its highlight goes.
    move(130.0f, 100.0f);  // off: the look returns to normal
    EXPECT_FALSE(widget->isHighlighted());
    move(110.0f, 100.0f);  // back on: pressed again
    EXPECT_TRUE(widget->isHighlighted());
    end(110.0f, 100.0f);
    EXPECT_EQ(log, (Log{"w began", "w moved", "w moved", "w ended"}));
    // The start position stays at the first contact although the finger moved since, while the end
    // position is that of the release.
    EXPECT_EQ(widget->getTouchBeganPosition(), Vec2(100.0f, 100.0f));
    EXPECT_EQ(widget->getTouchEndPosition(), Vec2(110.0f, 100.0f));

    log.clear();
    begin(100.0f, 100.0f);
    move(150.0f, 100.0f);
    end(150.0f, 100.0f);
    EXPECT_EQ(log, (Log{"w began", "w moved", "w canceled"}));
    EXPECT_FALSE(widget->isHighlighted());

    log.clear();
    begin(100.0f, 100.0f);
    cancel(100.0f, 100.0f);
    EXPECT_EQ(log, (Log{"w began", "w canceled"}));
}

TEST_F(WidgetTest, TouchesOutsideHiddenOrDisabledWidgetsPassOn)
{
    auto* hidden = gx::Node::create();
    scene->addChild(hidden);
    // (200, 200) also lies within outer, which spans 28..228. The touch skips the hidden probe and
    // lands on outer instead of being passed on.
    placed("in hidden", hidden)->setPosition(200.0f, 200.0f);
    hidden->setVisible(false);

    Probe* outer = Probe::make("outer", &log, 200.0f, 200.0f);
    outer->setPosition(128.0f, 128.0f);
    scene->addChild(outer);
    // The plain node separates two rules. Disabling outer still blocks inner, so that check looks
    // past non-widgets. Phases, however, do not climb over it: the "inner itself" case expects
    // "inner began" first, where a direct widget parent would have logged its intercept before
    // that.
    auto* plain = gx::Node::create();  // a plain node between the widgets
    outer->addChild(plain);
    Probe* inner = Probe::make("inner", &log);
    inner->setPosition(60.0f, 60.0f);  // world 88 +- 20 (outer's corner is at 28)
    plain->addChild(inner);
    frame(0.0f);

    struct Case {
        const char* what;
        std::function<void()> setUp;
        Vec2 at;
        std::string first;
    };
    // The cases share one scene and run in order, so a change made by one setUp stays in force for
    // the cases after it.
    const Case cases[] = {
        {"under a hidden parent", [] {}, Vec2(200, 200), "outer began"},
        {"outside the rectangle", [] {}, Vec2(250, 250), "passed on"},
        {"inner itself", [] {}, Vec2(88, 88), "inner began"},
        {"inner, outer disabled", [&] { outer->setEnabled(false); }, Vec2(88, 88), "passed on"},
        {"inner disabled", [&] {
             // Undoes the previous case. With outer still disabled the touch would be passed on
             // and would not fall through to outer.
             outer->setEnabled(true);
             inner->setEnabled(false);
         },
         Vec2(88, 88), "outer began"},
    };
    for (const Case& c : cases) {
        c.setUp();
        log.clear();
        begin(c.at.x, c.at.y);
        // Stops the test before front() is called on an empty log, which would be undefined.
        ASSERT_FALSE(log.empty()) << c.what;
        EXPECT_EQ(log.front(), c.first) << c.what;
        // Lets the finger go, so that the next case can begin a new touch with the same id.
        end(c.at.x, c.at.y);
    }
}

// Nests three touchable widgets around one point. Middle's corner is at 128 - 50 = 78, so inner's
// centre is at 78 + 50 = 128, and the touch lies in all three while inner alone takes it.
TEST_F(WidgetTest, PhasesReachEveryEnclosingWidgetWithTheChildAsSender)
{
    Probe* outer = Probe::make("outer", &log, 200.0f, 200.0f);
    outer->setPosition(128.0f, 128.0f);
    scene->addChild(outer);
    Probe* middle = Probe::make("middle", &log, 100.0f, 100.0f);
    middle->setPosition(100.0f, 100.0f);
    outer->addChild(middle);
    Probe* inner = Probe::make("inner", &log);
    inner->setPosition(50.0f, 50.0f);  // world centre 128, 128
    middle->addChild(inner);
    frame(0.0f);

    begin(128.0f, 128.0f);
    move(129.0f, 128.0f);
    end(129.0f, 128.0f);
    // For each phase the enclosing widgets are told first, nearest one first, and inner's own
    // listener comes last.
    EXPECT_EQ(log, (Log{"middle intercepts began of inner", "outer intercepts began of inner", "inner began",
                        "middle intercepts moved of inner", "outer intercepts moved of inner", "inner moved",
                        "middle intercepts ended of inner", "outer intercepts ended of inner", "inner ended"}));

    log.clear();
    // Switching it off on inner alone silences both ancestors, since the phase never leaves inner.
    inner->setPropagateTouchEvents(false);
    begin(128.0f, 128.0f);
    end(128.0f, 128.0f);
    EXPECT_EQ(log, (Log{"inner began", "inner ended"}));
}

// Records the look hooks to show that brightness, not touchability, picks the look, and that a
// look change comes before the phase that goes with it.
TEST_F(WidgetTest, EnabledAndBrightChooseTheLook)
{
    Probe* widget = placed("w");
    widget->recordLooks = true;
    frame(0.0f);

    widget->setEnabled(false);
    EXPECT_FALSE(widget->isBright());
    widget->setHighlighted(true);  // every highlight change re-enters the disabled look
    widget->setEnabled(true);
    // The lines come from disabling, highlighting and enabling, in that order. Enabling ends in
    // the normal look even though the highlight flag is still set.
    EXPECT_EQ(log, (Log{"w look disabled", "w look disabled", "w look normal"}));
    // Clears the flag left over from above, so that the press below is a real change of highlight.
    // What it logs is dropped by the clear.
    widget->setHighlighted(false);

    log.clear();
    widget->setBright(false);
    EXPECT_TRUE(widget->isEnabled());
    begin(100.0f, 100.0f);  // still touchable, still disabled looking
    end(100.0f, 100.0f);
    // The first look comes from setBright, the second from the press and the third from the
    // release. A widget that is not bright shows the disabled look in place of both pressed and
    // normal.
    EXPECT_EQ(log, (Log{"w look disabled", "w look disabled", "w began", "w look disabled", "w ended"}));

    log.clear();
    widget->setBright(true);
    begin(100.0f, 100.0f);
    end(100.0f, 100.0f);
    EXPECT_EQ(log, (Log{"w look normal", "w look pressed", "w began", "w look normal", "w ended"}));
}

TEST_F(WidgetTest, SwallowingCanBeTurnedOff)
{
    Probe* widget = placed("w");
    frame(0.0f);
    EXPECT_TRUE(widget->isSwallowTouches());
    widget->setSwallowTouches(false);
    begin(100.0f, 100.0f);
    end(100.0f, 100.0f);
    // Without swallowing the touch reaches both listeners. The fallback declined it at the start,
    // so the release is reported by the widget alone.
    EXPECT_EQ(log, (Log{"w began", "passed on", "w ended"}));

    log.clear();
    widget->setTouchEnabled(false);
    EXPECT_FALSE(widget->isSwallowTouches());
    begin(100.0f, 100.0f);
    end(100.0f, 100.0f);
    EXPECT_EQ(log, (Log{"passed on"}));
}

// Turned about (128, 128), the widget covers x 118..138 and y 88..168. Both points are picked to
// tell this from the unturned rectangle: (128, 160) hits only when the rotation counts, and (160,
// 128) only when it is ignored.
TEST_F(WidgetTest, TheHitTestFollowsTheTransform)
{
    auto* turned = gx::Node::create();
    turned->setPosition(128.0f, 128.0f);
    turned->setRotation(90.0f);
    scene->addChild(turned);
    Probe* widget = Probe::make("w", &log, 80.0f, 20.0f);  // turned: 20 wide, 80 high
    turned->addChild(widget);
    frame(0.0f);

    begin(128.0f, 160.0f);
    end(128.0f, 160.0f);
    begin(160.0f, 128.0f);
    end(160.0f, 128.0f);
    EXPECT_EQ(log, (Log{"w began", "w ended", "passed on"}));
}

// Checks both directions of the percent rules: a PERCENT child takes its size and place from its
// parent, while a child with absolute values has its fractions worked out from them.
TEST_F(WidgetTest, PercentSizesAndPositionsFollowTheParent)
{
    Probe* parent = Probe::make("parent", &log, 200.0f, 100.0f);
    parent->setPosition(128.0f, 128.0f);
    Probe* child = Probe::make("child", &log);
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    parent->addChild(child);
    Probe* fixed = Probe::make("fixed", &log);
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setPosition(50.0f, 25.0f);
    parent->addChild(fixed);
    scene->addChild(parent);  // entering sizes and places them

    // 0.5 of 200 by 0.25 of 100 gives 100 x 25, and the position is 0.25 of 200 and 0.5 of 100,
    // that is (50, 50).
    EXPECT_EQ(child->getContentSize(), Size(100.0f, 25.0f));
    EXPECT_EQ(child->getCustomSize(), Size(100.0f, 25.0f));
    EXPECT_EQ(child->getPosition(), Vec2(50.0f, 50.0f));
    // Worked out the other way: 40 / 200 = 0.2 and 40 / 100 = 0.4.
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.2f, 0.4f));
    EXPECT_EQ(fixed->getPositionPercent(), Vec2(0.25f, 0.25f));

    parent->setContentSize(Size(400.0f, 200.0f));
    EXPECT_EQ(child->getContentSize(), Size(200.0f, 50.0f));
    EXPECT_EQ(child->getPosition(), Vec2(100.0f, 100.0f));
    EXPECT_EQ(fixed->getContentSize(), Size(40.0f, 40.0f));
    EXPECT_EQ(fixed->getPosition(), Vec2(50.0f, 25.0f));
    // The absolute child kept its 40 x 40 while the parent doubled, so its fractions halve: 40 /
    // 400 and 40 / 200.
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.1f, 0.2f));

    // A running widget keeps its percent position in step.
    fixed->setPosition(100.0f, 50.0f);
    EXPECT_EQ(fixed->getPositionPercent(), Vec2(0.25f, 0.25f));
    // And its size percent.
    fixed->setContentSize(Size(80.0f, 100.0f));
    // 80 / 400 = 0.2 and 100 / 200 = 0.5.
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.2f, 0.5f));

    // A parent of no size gives no fractions.
    auto* empty = gx::Node::create();
    // A bare node has a content size of zero, so dividing by it would give infinity or NaN. The
    // expected fractions are plain zeros.
    scene->addChild(empty);
    Probe* orphan = Probe::make("orphan", &log);
    orphan->setPosition(10.0f, 10.0f);
    empty->addChild(orphan);
    EXPECT_EQ(orphan->getSizePercent(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(orphan->getPositionPercent(), Vec2(0.0f, 0.0f));
}

// A flip is kept apart from the scale: the getters go on answering the positive scale, and the
// sign appears only in the transform, where m[0] is the x scale and m[5] the y scale.
TEST_F(WidgetTest, FlippingKeepsTheSize)
{
    Probe* widget = placed("w");
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_EQ(widget->getScale(), 2.0f);
    EXPECT_EQ(widget->getNodeToParentTransform().m[0], -2.0f);
    EXPECT_EQ(widget->getBoundingBox().size, Size(80.0f, 80.0f));

    // Setting a scale while flipped must not undo the flip, hence 3 from the getter and -3 in the
    // matrix.
    widget->setScaleX(3.0f);
    EXPECT_EQ(widget->getScaleX(), 3.0f);
    EXPECT_EQ(widget->getNodeToParentTransform().m[0], -3.0f);
    widget->setFlippedY(true);
    EXPECT_EQ(widget->getScaleY(), 2.0f);
    EXPECT_EQ(widget->getNodeToParentTransform().m[5], -2.0f);

    widget->setFlippedX(false);
    EXPECT_EQ(widget->getNodeToParentTransform().m[0], 3.0f);

    // A flipped widget still hits where it shows.
    frame(0.0f);
    // At a scale of 3 the half width is 60, so the widget reaches x = 160 and 155 is a hit.
    // Unscaled it would end at 120.
    begin(100.0f + 55.0f, 100.0f);
    end(100.0f + 55.0f, 100.0f);
    EXPECT_EQ(log, (Log{"w began", "w ended"}));
}

// Setting a parameter makes its type the current one, and a second parameter of the same type
// takes the place of the first.
TEST_F(WidgetTest, LayoutParametersAreKeptPerType)
{
    Probe* widget = placed("w");
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);

    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    widget->setLayoutParameter(linear);
    auto* relative = RelativeLayoutParameter::create();
    relative->setRelativeName("me");
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    widget->setLayoutParameter(linear);
    EXPECT_EQ(widget->getLayoutParameter(), linear);

    // A replaced parameter is released.
    linear->retain();
    // The extra reference keeps linear alive after the widget lets it go, so its count can still
    // be read. The count must drop by exactly the widget's one reference, and the release at the
    // end balances the retain.
    const int before = linear->getReferenceCount();
    widget->setLayoutParameter(LinearLayoutParameter::create());
    EXPECT_EQ(linear->getReferenceCount(), before - 1);
    linear->release();
}

// Gives the model values that differ from a fresh probe's wherever possible, so that a property
// left out of the copy shows up as a mismatch.
TEST_F(WidgetTest, ACloneCarriesTheModelButNotItsGenericCallback)
{
    Probe* model = placed("model");
    model->setTag(7);
    model->setName("named");
    model->setLocalZOrder(3);
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(60.0f, 30.0f));
    model->setSizeType(Widget::SizeType::PERCENT);
    model->setSizePercent(Vec2(0.5f, 0.5f));
    model->setScale(2.0f);
    model->setFlippedY(true);
    model->setRotation(30.0f);
    model->setColor(gx::Color3B(10, 20, 30));
    model->setOpacity(128);
    model->setBright(false);
    model->setPropagateTouchEvents(false);
    model->setFocusEnabled(false);
    auto* margin = LinearLayoutParameter::create();
    margin->setMargin(gx::ui::Margin(1, 2, 3, 4));
    margin->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
    model->setLayoutParameter(margin);
    int generic = 0;
    model->addEventListener([&generic](gx::Ref*, int) { ++generic; });
    Probe* child = Probe::make("child", &log);
    // The tag 5 is how the child's copy is found again below.
    model->addChild(child, 0, 5);
    model->addChild(gx::Node::create());  // not a widget: not cloned

    auto* copy = dynamic_cast<Probe*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "named");
    EXPECT_EQ(copy->getLocalZOrder(), 3);
    EXPECT_FALSE(copy->isIgnoreContentAdaptWithSize());
    // Compared with the model and not with 60 x 30, because the percent size type set afterwards
    // makes the size depend on the scene.
    EXPECT_EQ(copy->getContentSize(), model->getContentSize());
    EXPECT_EQ(copy->getCustomSize(), model->getCustomSize());
    EXPECT_EQ(copy->getSizeType(), Widget::SizeType::PERCENT);
    EXPECT_EQ(copy->getSizePercent(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(copy->getPosition(), model->getPosition());
    EXPECT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_EQ(copy->getScaleY(), 2.0f);
    EXPECT_TRUE(copy->isFlippedY());
    // Elements 0, 1, 4 and 5 hold rotation, scale and flip, and 12 and 13 the translation.
    for (int i : {0, 1, 4, 5, 12, 13})  // the 2-D part (scale Z is not copied)
        EXPECT_EQ(copy->getNodeToParentTransform().m[i], model->getNodeToParentTransform().m[i]) << i;
    EXPECT_EQ(copy->getColor(), gx::Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 128);
    EXPECT_FALSE(copy->isBright());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    EXPECT_FALSE(copy->isFocusEnabled());
    auto* copiedMargin = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedMargin, nullptr);
    // The copy needs a parameter object of its own, or a later margin change on one widget would
    // alter the other.
    EXPECT_NE(copiedMargin, margin);
    EXPECT_TRUE(copiedMargin->getMargin().equals(gx::ui::Margin(1, 2, 3, 4)));
    EXPECT_EQ(copiedMargin->getGravity(), LinearLayoutParameter::LinearGravity::BOTTOM);
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildByTag(5)->getDescription(), "Widget");

    // The clone answers with the model's touch callback, not its generic one.
    copy->setPosition(200.0f, 200.0f);
    copy->setBright(true);
    scene->addChild(copy);
    frame(0.0f);
    log.clear();
    begin(200.0f, 200.0f);
    end(200.0f, 200.0f);
    // The clone itself is called "model'", but the copied listener holds the name "model" it was
    // made with.
    EXPECT_EQ(log, (Log{"model began", "model ended"}));
    EXPECT_EQ(generic, 0);
}

// Listens for focus changes under the event's listener id and logs them as "focus old -> new",
// using the node names. Tests therefore have to call setName, as the name given to a Probe is a
// separate one.
class FocusProbe : public gx::EventListener {
public:
    static FocusProbe* make(Log* log)
    {
        auto* probe = new FocusProbe();
        probe->init(Type::CUSTOM, "__gx_focus_event", [log](gx::Event* event) {
            auto* focus = static_cast<gx::EventFocus*>(event);
            // Either side may be null, as when the first widget gains the focus, and is then
            // written as "none".
            auto name = [](Widget* w) { return w ? w->getName() : std::string("none"); };
            log->push_back("focus " + name(focus->getWidgetLoseFocus()) + " -> " + name(focus->getWidgetGetFocus()));
        });
        probe->autorelease();
        return probe;
    }
    bool checkAvailable() override { return true; }
    EventListener* clone() override { return nullptr; }
};

TEST_F(WidgetTest, AClickTakesTheFocus)
{
    Probe* first = placed("first");
    first->setName("first");
    Probe* second = placed("second");
    second->setName("second");
    // Moved to 160..200, clear of first's 80..120, so that each click can hit one widget only.
    second->setPosition(180.0f, 100.0f);
    frame(0.0f);
    director->getEventDispatcher()->addEventListenerWithFixedPriority(FocusProbe::make(&log), 1);

    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    begin(100.0f, 100.0f);
    end(100.0f, 100.0f);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), first);
    EXPECT_TRUE(first->isFocused());
    begin(180.0f, 100.0f);
    end(180.0f, 100.0f);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), second);
    EXPECT_FALSE(first->isFocused());
    EXPECT_TRUE(second->isFocused());
    // The focus line stands between began and ended: focus moves on release, before the widget
    // reports the end of the touch.
    EXPECT_EQ(log, (Log{"first began", "focus none -> first", "first ended", "second began",
                        "focus first -> second", "second ended"}));

    // onNextFocusedWidget overrides the navigation.
    second->onNextFocusedWidget = [first](Widget::FocusDirection) { return first; };
    // The call does more than look up a neighbour: it also gives the focus to the widget the hook
    // answers, as the next line checks.
    EXPECT_EQ(second->findNextFocusedWidget(Widget::FocusDirection::LEFT, second), first);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), first);

    // A focused widget that goes is forgotten.
    first->removeFromParent();
    drain();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

}  // namespace widget_test
}  // namespace gxtest
