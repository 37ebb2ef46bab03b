// A node's protected children: kept apart from the public ones, interleaved
// with them in the visit, entered and reached by cascades like them.
#include <string>
#include <vector>

#include "SceneGraphFixture.h"
#include "scene/Scene.h"

namespace protected_node_test {

using gx::Mat4;
using gx::Node;
using gxtest::Log;
using gxtest::make;
using gxtest::only;
using gxtest::Probe;
using gxtest::ProtectedProbe;
using Strings = std::vector<std::string>;

// Tests how an owner node treats its protected children next to its public ones. The fixture gives
// each test an owner that records into the shared log; a test adds labelled children, triggers a
// visit, an enter, a removal or a pool drain, then compares the log, usually filtered to a few
// calls, or reads the children's state. Order is part of what is checked, since the expected lists
// must match entry for entry. The log only grows, so a test that compares several phases clears it
// in between.
class ProtectedNodeTest : public gxtest::SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // The owner is only autoreleased: a drain deletes it unless the test retains it or gives
        // it a parent.
        owner = make<ProtectedProbe>("owner", &log);
    }

    // Visits the owner directly, without a scene or a frame. Recording::draw logs during the
    // traversal itself, so the log shows the visit order.
    void visit() { owner->visit(director->getRenderer(), Mat4::IDENTITY, 0); }

    ProtectedProbe* owner = nullptr;
};

TEST_F(ProtectedNodeTest, TheVisitInterleavesBothListsAroundTheNode)
{
    owner->addChild(make("public+0", &log), 0);
    owner->addChild(make("public-1", &log), -1);
    owner->addProtectedChild(make("protected+0", &log), 0);
    owner->addProtectedChild(make("protected-1", &log), -1);
    owner->addProtectedChild(make("protected-2", &log), -2);
    owner->addChild(make("public+1", &log), 1);
    visit();
    // The two lists are not merged by z: public-1 at z -1 comes before protected-2 at z -2,
    // because the negative public children go first as a group. After the owner the groups swap,
    // so protected+0 precedes public+0 although both have z 0.
    EXPECT_EQ(only(log, {"draw"}), (Strings{"public-1.draw", "protected-2.draw", "protected-1.draw", "owner.draw",
                                            "protected+0.draw", "public+0.draw", "public+1.draw"}));
}

TEST_F(ProtectedNodeTest, ThePublicListNeverShowsProtectedChildren)
{
    Probe* protectedChild = make("protected", &log);
    // Both children get tag 7, so the lookups below can only return this one by searching the
    // protected list.
    owner->addProtectedChild(protectedChild, 0, 7);
    owner->addChild(make("public", &log), 0, 7);
    EXPECT_EQ(owner->getChildrenCount(), 1);
    EXPECT_EQ(owner->getProtectedChildByTag(7), protectedChild);
    EXPECT_EQ(protectedChild->getParent(), owner);

    owner->removeAllChildren();
    EXPECT_EQ(owner->getChildrenCount(), 0);
    EXPECT_EQ(owner->getProtectedChildByTag(7), protectedChild);

    // Removing what is not a protected child does nothing.
    Probe* stranger = make("stranger", &log);
    owner->removeProtectedChild(stranger);
    owner->removeProtectedChildByTag(99);
    EXPECT_EQ(owner->getProtectedChildByTag(7), protectedChild);

    owner->removeProtectedChildByTag(7);
    EXPECT_EQ(owner->getProtectedChildByTag(7), nullptr);
    // The child can still be read after its removal because the autorelease pool has not been
    // drained yet.
    EXPECT_EQ(protectedChild->getParent(), nullptr);
    EXPECT_EQ(only(log, {"cleanup"}), (Strings{"public.cleanup", "protected.cleanup"}));
}

TEST_F(ProtectedNodeTest, AddingTakesTheGivenOrOwnZOrderAndTag)
{
    Probe* own = make("own");
    own->setLocalZOrder(3);
    own->setTag(5);
    // Without arguments the child keeps its own z order 3 and tag 5; a z order passed alone, as
    // below, replaces the z order but not the tag.
    owner->addProtectedChild(own);
    EXPECT_EQ(own->getLocalZOrder(), 3);
    EXPECT_EQ(own->getTag(), 5);

    Probe* given = make("given");
    given->setTag(6);
    owner->addProtectedChild(given, -4);
    EXPECT_EQ(given->getLocalZOrder(), -4);
    EXPECT_EQ(given->getTag(), 6);
}

TEST_F(ProtectedNodeTest, ReorderingMovesAProtectedChildBehindItsEqualZSiblings)
{
    Probe* first = make("first", &log);
    owner->addProtectedChild(first, 0);
    owner->addProtectedChild(make("second", &log), 0);
    visit();
    EXPECT_EQ(only(log, {"draw"}), (Strings{"owner.draw", "first.draw", "second.draw"}));

    // The z order stays 0, yet the child moves: reordering puts it behind siblings of equal z, as
    // if it had just been added.
    owner->reorderProtectedChild(first, 0);
    log.clear();
    visit();
    EXPECT_EQ(only(log, {"draw"}), (Strings{"owner.draw", "second.draw", "first.draw"}));

    owner->reorderProtectedChild(first, -1);
    log.clear();
    visit();
    EXPECT_EQ(only(log, {"draw"}), (Strings{"first.draw", "owner.draw", "second.draw"}));
}

TEST_F(ProtectedNodeTest, GlobalZOrderAndCameraMaskReachProtectedChildren)
{
    Probe* publicChild = make("public");
    Probe* protectedChild = make("protected");
    owner->addChild(publicChild);
    owner->addProtectedChild(protectedChild);

    owner->setGlobalZOrder(5);
    EXPECT_EQ(protectedChild->getGlobalZOrder(), 5.0f);
    EXPECT_EQ(publicChild->getGlobalZOrder(), 0.0f);
    // A protected child added later takes the owner's value.
    Probe* late = make("late");
    owner->addProtectedChild(late);
    EXPECT_EQ(late->getGlobalZOrder(), 5.0f);

    // With false the mask stays on the owner; the call without it reaches both lists.
    owner->setCameraMask(4, false);
    EXPECT_EQ(protectedChild->getCameraMask(), 1);
    owner->setCameraMask(4);
    EXPECT_EQ(protectedChild->getCameraMask(), 4);
    EXPECT_EQ(publicChild->getCameraMask(), 4);
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAlwaysTakeTheDisplayedOpacityAndColour)
{
    Probe* publicChild = make("public");
    Probe* protectedChild = make("protected");
    owner->addChild(publicChild);
    owner->addProtectedChild(protectedChild);

    owner->setOpacity(128);
    owner->setColor(gx::Color3B(255, 0, 128));
    EXPECT_EQ(protectedChild->getDisplayedOpacity(), 128);
    EXPECT_EQ(protectedChild->getDisplayedColor(), gx::Color3B(255, 0, 128));
    EXPECT_EQ(publicChild->getDisplayedOpacity(), 255);
    EXPECT_EQ(publicChild->getDisplayedColor(), gx::Color3B::WHITE);

    owner->setCascadeOpacityEnabled(true);
    EXPECT_EQ(publicChild->getDisplayedOpacity(), 128);
    // Switching the cascade off resets the displayed opacity to 255 in both lists, protected
    // children included, though the owner is still at 128.
    owner->setCascadeOpacityEnabled(false);
    EXPECT_EQ(publicChild->getDisplayedOpacity(), 255);
    EXPECT_EQ(protectedChild->getDisplayedOpacity(), 255);

    owner->setCascadeColorEnabled(true);
    owner->setCascadeColorEnabled(false);
    EXPECT_EQ(protectedChild->getDisplayedColor(), gx::Color3B::WHITE);
}

TEST_F(ProtectedNodeTest, ProtectedChildrenEnterAfterAndExitAfterThePublicOnes)
{
    owner->addChild(make("public", &log));
    owner->addProtectedChild(make("protected", &log));
    auto* scene = make<gxtest::Recording<gx::Scene>>("scene", &log);
    scene->addChild(owner);
    director->runWithScene(scene);
    frame();
    EXPECT_EQ(only(log, {"onEnter", "onEnterTransitionDidFinish"}),
              (Strings{"scene.onEnter", "owner.onEnter", "public.onEnter", "protected.onEnter",
                       "scene.onEnterTransitionDidFinish", "owner.onEnterTransitionDidFinish",
                       "public.onEnterTransitionDidFinish", "protected.onEnterTransitionDidFinish"}));

    // Added while running: entered at once.
    log.clear();
    owner->addProtectedChild(make("late", &log));
    EXPECT_EQ(log, (Strings{"late.onEnter", "late.onEnterTransitionDidFinish"}));

    log.clear();
    // The scene's reference goes with removeChild, so the test needs its own to keep the owner
    // alive.
    owner->retain();
    scene->removeChild(owner);
    EXPECT_EQ(only(log, {"onExit", "cleanup"}),
              (Strings{"owner.onExit", "public.onExit", "protected.onExit", "late.onExit", "owner.cleanup",
                       "public.cleanup", "protected.cleanup", "late.cleanup"}));
    owner->release();
}

TEST_F(ProtectedNodeTest, TheOwnersDeletionCleansUpAndReleasesProtectedChildren)
{
    Probe* kept = make("kept", &log);
    kept->retain();
    owner->addProtectedChild(kept);
    owner->addProtectedChild(make("dropped", &log));
    drain();  // deletes the owner
    // The owner's entry comes first because the Recording destructor logs before the base
    // destructor cleans up the children. No "kept.deleted" follows, since the test still holds a
    // reference.
    EXPECT_EQ(only(log, {"cleanup", "deleted"}),
              (Strings{"owner.deleted", "kept.cleanup", "dropped.cleanup", "dropped.deleted"}));
    EXPECT_EQ(kept->getParent(), nullptr);
    kept->release();
}

TEST_F(ProtectedNodeTest, AnExitCallbackMayRemoveAnotherProtectedChild)
{
    Probe* a = make("a", &log);
    Probe* b = make("b", &log);
    owner->addProtectedChild(a);
    owner->addProtectedChild(b);
    owner->retain();
    // Entered by hand, without a scene, so that removing the children makes them exit.
    owner->onEnter();
    drain();  // the owner holds the only references to a and b
    // Removes b while the owner is still busy removing all its protected children.
    a->onExitCallback = [&] { owner->removeProtectedChild(b); };

    owner->removeAllProtectedChildren();
    EXPECT_EQ(owner->getProtectedChildByTag(Node::INVALID_TAG), nullptr);
    // b exits once, through a's callback; both go when the removal is done.
    EXPECT_EQ(only(log, {"onExit", "deleted"}), (Strings{"a.onExit", "b.onExit", "a.deleted", "b.deleted"}));
    owner->onExit();
    owner->release();
}

}  // namespace protected_node_test
