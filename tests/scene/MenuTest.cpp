// Menus: touch tracking over items with touches injected through the GL
// view, the item images, and the menu surviving its own callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "platform/GLView.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/Scene.h"

namespace gxtest {
namespace menu_test {

using gx::Menu;
using gx::MenuItemSprite;
using gx::Node;
using gx::Vec2;

// A bare node with a size and nothing to draw. The tests read only its visible flag, and the 40 x
// 40 default gives the item bounds that the touch points are chosen from.
Node* image(float w = 40.0f, float h = 40.0f)
{
    auto* node = Node::create();
    node->setContentSize(gx::Size(w, h));
    return node;
}

// Which image of an item shows.
std::string showing(const MenuItemSprite* item)
{
    // The names are joined, so comparing with "normal" also proves that the other images are
    // hidden; two visible images would give "normalselected". Null images are skipped, and only
    // the image's own visible flag counts, not that of its parents.
    std::string seen;
    if (item->getNormalImage() && item->getNormalImage()->isVisible())
        seen += "normal";
    if (item->getSelectedImage() && item->getSelectedImage()->isVisible())
        seen += "selected";
    if (item->getDisabledImage() && item->getDisabledImage()->isVisible())
        seen += "disabled";
    return seen;
}

// Each test starts with a running scene that holds a menu of two items. Touches enter at the GL
// view and travel through the event dispatcher, so a test sees what the menu claims, what reaches
// the fallback listener (`passedOn`) and which callbacks ran (`activated`).
class MenuTest : public SceneViewTest {
protected:
    void SetUp() override
    {
        SceneViewTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below would go on with a director that may not be set up.
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);

        first = makeItem("first");
        second = makeItem("second");
        first->setPosition(64.0f, 128.0f);   // 44..84 x 108..148
        second->setPosition(192.0f, 128.0f); // 172..212 x 108..148
        menu = Menu::create(first, second, nullptr);
        // A menu is placed by its lower-left corner; at the origin the
        // item positions are window positions.
        menu->setPosition(0.0f, 0.0f);
        scene->addChild(menu);

        // Receives what the menu does not claim.
        auto* fallback = gx::EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so this listener counts touch starts only
        // and gets no move or end.
        fallback->onTouchBegan = [this](gx::Touch*, gx::Event*) {
            ++passedOn;
            return false;
        };
        // With this priority it comes after the menu: `passedOn` stays 0 for a touch the menu
        // claims.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(fallback, 1);
        // Runs one frame with no time passing before the first touch, so that the scene is the
        // running one by then.
        frame(0.0f);
    }

    void TearDown() override
    {
        // The GL view's touch slots outlive the view: let every finger go.
        if (director) {
            // 1 and 2 are the touch ids the tests use. This has to come before the base TearDown,
            // because the touches are sent through the director's GL view.
            cancel(0.0f, 0.0f, 1);
            cancel(0.0f, 0.0f, 2);
        }
        SceneViewTest::TearDown();
    }

    MenuItemSprite* makeItem(const std::string& name)
    {
        // The name is captured by value because the callback outlives this call. Each activation
        // appends one entry, so `activated` shows the order and also a callback that ran twice.
        return MenuItemSprite::create(image(), image(), image(),
                                      [this, name](gx::Ref*) { activated.push_back(name); });
    }

    // Touch phases in window coordinates (y up), for touch `id`.
    void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y, intptr_t id = 1)
    {
        // The view takes y downwards from the top while the tests count upwards from the bottom,
        // hence the flip. The addresses of the parameters serve as arrays of one element, matching
        // the count of 1.
        float vy = static_cast<float>(kHeight) - y;
        (director->getOpenGLView()->*phase)(1, &id, &x, &vy);
    }
    void begin(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesBegin, x, y, id); }
    void move(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesMove, x, y, id); }
    void end(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesEnd, x, y, id); }
    void cancel(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesCancel, x, y, id); }

    // These are borrowed pointers: the scene graph holds the references. A test that moves the
    // menu to another parent has to retain it in between.
    gx::Scene* scene = nullptr;
    Menu* menu = nullptr;
    MenuItemSprite* first = nullptr;
    MenuItemSprite* second = nullptr;
    std::vector<std::string> activated;
    int passedOn = 0;
};

TEST_F(MenuTest, PressShowsSelectedImageAndReleaseActivates)
{
    auto* fresh = Menu::create();
    EXPECT_EQ(fresh->getPosition(), Vec2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_EQ(fresh->getContentSize(), gx::Size(kWidth, kHeight));
    // With the anchor ignored, the position is that of the lower-left corner, so the default
    // position at the window's centre would shift the items. SetUp moves its menu to the origin
    // for that reason.
    EXPECT_TRUE(fresh->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(showing(first), "normal");

    // Off the centre but inside the first item, whose bounds are 44..84 x 108..148.
    begin(60.0f, 120.0f);
    EXPECT_EQ(passedOn, 0);
    EXPECT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    EXPECT_EQ(showing(first), "selected");
    EXPECT_TRUE(first->isSelected());

    end(60.0f, 120.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"first"}));
    EXPECT_EQ(showing(first), "normal");
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
}

TEST_F(MenuTest, SelectionFollowsTheFinger)
{
    begin(60.0f, 120.0f);
    // x = 150 lies between the first item's right edge at 84 and the second's left edge at 172.
    // The menu keeps the touch even with no item under it, which lets the selection come back on
    // the next move.
    move(150.0f, 120.0f);  // between the items
    EXPECT_EQ(showing(first), "normal");
    EXPECT_EQ(showing(second), "normal");
    move(70.0f, 130.0f);  // back
    EXPECT_EQ(showing(first), "selected");
    move(200.0f, 140.0f);  // onto the second
    EXPECT_EQ(showing(first), "normal");
    EXPECT_EQ(showing(second), "selected");
    // The item under the finger at release is the one activated, not the one the press began on.
    end(200.0f, 140.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"second"}));
}

TEST_F(MenuTest, ReleaseOutsideEveryItemActivatesNothing)
{
    begin(60.0f, 120.0f);
    // y = 30 is below both items, which start at 108.
    move(130.0f, 30.0f);
    end(130.0f, 30.0f);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(showing(first), "normal");

    // Cancelled while on an item: no activation either.
    begin(60.0f, 120.0f);
    cancel(60.0f, 120.0f);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(showing(first), "normal");
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
}

TEST_F(MenuTest, RefusedTouchesPassOn)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The lambdas capture the fixture and not the items, so they read `menu`, `scene` and `first`
    // when they run. That matters because SetUp replaces those objects before each case.
    const std::vector<Case> cases = {
        {"outside every item", [] {}},
        {"hidden menu", [this] { menu->setVisible(false); }},
        {"disabled menu", [this] { menu->setEnabled(false); }},
        {"hidden parent",
         [this] {
             auto* holder = Node::create();
             // Removing the menu drops the scene's reference, so this one keeps it alive until the
             // holder has taken its own. The menu's own visible flag stays true: the touch must be
             // refused because of the parent.
             menu->retain();
             menu->removeFromParentAndCleanup(false);
             holder->addChild(menu);
             menu->release();
             scene->addChild(holder);
             holder->setVisible(false);
         }},
        {"disabled item", [this] { first->setEnabled(false); }},
        {"hidden item", [this] { first->setVisible(false); }},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once, so each round tears down first. The
        // framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        // The fixture object is the same in all rounds, and SetUp does not reset these two
        // members.
        passedOn = 0;
        activated.clear();
        c.arrange();
        const bool outside = std::string(c.what) == "outside every item";
        // Only the first case presses beside the items. The others press on the first item, so the
        // arranged state is the only reason for the refusal.
        begin(outside ? 128.0f : 60.0f, outside ? 30.0f : 120.0f);
        end(outside ? 128.0f : 60.0f, outside ? 30.0f : 120.0f);
        EXPECT_EQ(passedOn, 1) << c.what;
        EXPECT_TRUE(activated.empty()) << c.what;
        EXPECT_EQ(menu->getState(), Menu::State::WAITING) << c.what;
    }
}

TEST_F(MenuTest, DisabledItemShowsItsDisabledImageAndNeverCalls)
{
    first->setEnabled(false);
    EXPECT_EQ(showing(first), "disabled");
    // Called directly, without a touch, to show that the item itself checks its enabled state and
    // does not rely on the menu.
    first->activate();
    EXPECT_TRUE(activated.empty());
    first->setEnabled(true);
    EXPECT_EQ(showing(first), "normal");

    // Without a disabled image the normal one shows.
    auto* plain = MenuItemSprite::create(image(), image(), nullptr);
    plain->setEnabled(false);
    EXPECT_EQ(showing(plain), "normal");
}

TEST_F(MenuTest, ItemWhoseSelectedImageIsTheNormalOneShowsItWhilePressed)
{
    // One node given for both roles is kept as the normal image only: the selected image reads as
    // null and the item has one child.
    Node* same = image();
    auto* item = MenuItemSprite::create(same, same, [this](gx::Ref*) { activated.push_back("same"); });
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1);
    auto* noSelected = MenuItemSprite::create(image(), nullptr, nullptr);
    noSelected->selected();
    EXPECT_EQ(showing(noSelected), "normal");

    // Covers 108..148 x 200..240, clear of the two items from SetUp.
    item->setPosition(128.0f, 220.0f);
    menu->addChild(item);
    begin(128.0f, 220.0f);
    // Hiding the normal image on a press would leave the item blank here, as there is no other
    // image to show instead.
    EXPECT_TRUE(same->isVisible());
    end(128.0f, 220.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"same"}));
}

TEST_F(MenuTest, ChangingImagesKeepsOneChildEach)
{
    Node* selectedImage = first->getSelectedImage();
    // Setting the current image again must neither drop it nor add it twice. The three children
    // are the normal, selected and disabled images.
    first->changeSelectedImage(selectedImage);  // the same image again
    EXPECT_EQ(first->getChildrenCount(), 3);
    EXPECT_EQ(selectedImage->getParent(), first);

    Node* bigger = image(60.0f, 30.0f);
    // The old normal image leaves as the new one arrives, so the count stays 3. The item takes the
    // new image's size, and anchor (0, 0) lines the image up with the item's corner.
    first->changeNormalImage(bigger);
    EXPECT_EQ(first->getChildrenCount(), 3);
    EXPECT_EQ(first->getContentSize(), gx::Size(60.0f, 30.0f));
    EXPECT_EQ(bigger->getAnchorPoint(), Vec2(0.0f, 0.0f));
    first->changeDisabledImage(nullptr);
    EXPECT_EQ(first->getChildrenCount(), 2);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu)
{
    auto* item = MenuItemSprite::create(image(), image(), [this](gx::Ref*) {
        menu->removeFromParent();
        // Runs after the menu has left the scene and still reads the captured `this`, so the item
        // and its callback have to outlive the removal until the callback returns.
        activated.push_back("removed");
    });
    item->setPosition(128.0f, 60.0f);
    menu->addChild(item);
    begin(128.0f, 60.0f);
    end(128.0f, 60.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"removed"}));
    EXPECT_EQ(scene->getChildrenCount(), 1);  // only the default camera
}

TEST_F(MenuTest, ItemsRemovedWhileTrackingAreForgotten)
{
    begin(60.0f, 120.0f);
    // Takes away the selected item in mid-touch. The move and the end that follow hit the spot
    // where it was, and the menu must not reach for it.
    menu->removeAllChildren();
    move(60.0f, 120.0f);
    end(60.0f, 120.0f);
    EXPECT_TRUE(activated.empty());

    begin(200.0f, 120.0f);
    EXPECT_EQ(passedOn, 1);  // no item left to claim it
}

TEST_F(MenuTest, OneTouchAtATime)
{
    begin(60.0f, 120.0f, 1);
    // The second finger is on an item, yet the menu is busy with touch 1 and refuses it, so the
    // fallback sees it. Ending touch 2 must not end the tracking of touch 1 either.
    begin(200.0f, 120.0f, 2);
    EXPECT_EQ(passedOn, 1);
    EXPECT_EQ(showing(second), "normal");
    end(200.0f, 120.0f, 2);
    end(60.0f, 120.0f, 1);
    EXPECT_EQ(activated, (std::vector<std::string>{"first"}));
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingUnselects)
{
    begin(60.0f, 120.0f);
    // Called by hand, so the menu stays a child of the running scene. The onEnter at the end
    // restores the balance before the teardown makes the scene exit for real.
    menu->onExit();
    EXPECT_EQ(showing(first), "normal");
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    menu->onEnter();
}

TEST_F(MenuTest, AMenuMovedToAnotherSceneWhileTrackingForgetsTheTouch)
{
    begin(60.0f, 120.0f);
    ASSERT_EQ(showing(first), "selected");

    // The menu goes to a new scene; the old one, with the camera the touch
    // began through, is gone after the switch.
    menu->retain();
    menu->removeFromParentAndCleanup(false);
    gx::Scene* other = gx::Scene::create();
    other->addChild(menu);
    menu->release();
    // The switch happens in a later frame and not in this call, which is why frames are run and
    // the running scene is checked before the touch goes on.
    director->replaceScene(other);
    frame(0.0f);
    frame(0.0f);
    ASSERT_EQ(director->getRunningScene(), other);

    move(200.0f, 120.0f);
    EXPECT_EQ(showing(second), "normal") << "the old touch selects nothing";
    end(200.0f, 120.0f);
    EXPECT_TRUE(activated.empty());

    // A new touch is tracked through the new scene's camera.
    begin(200.0f, 120.0f);
    end(200.0f, 120.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"second"}));
}

TEST_F(MenuTest, FirstItemInTheListWinsOverlaps)
{
    // The second item now covers 50..90, so x = 75 lies in both items and only the list order can
    // decide.
    second->setPosition(70.0f, 128.0f);  // overlaps the first
    begin(75.0f, 128.0f);
    end(75.0f, 128.0f);
    EXPECT_EQ(activated, (std::vector<std::string>{"first"}));
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(first->getDescription(), "<MenuItem | tag = -1>");
}

}  // namespace menu_test
}  // namespace gxtest
