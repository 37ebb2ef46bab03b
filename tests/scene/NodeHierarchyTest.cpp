// The child list, its order, the searches and the node's identity.
#include <climits>
#include <string>
#include <vector>

#include "SceneGraphFixture.h"
#include "foundation/Log.h"
#include "renderer/GLProgramState.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"

namespace node_hierarchy_test {

using gx::Node;
using gxtest::Log;
using gxtest::make;
using gxtest::Probe;

// Tests of the node tree. Nodes come from `make` with one reference held by the autorelease pool;
// `drain` empties the pool, after which a reference count shows only the parent's and the test's
// own references. Orders are compared as lists of labels.
class NodeHierarchyTest : public gxtest::SceneGraphTest {
protected:
    // Labels of the children in list order.
    static std::vector<std::string> labels(const Node* parent)
    {
        std::vector<std::string> out;
        // The cast is unchecked, so every child of the given parent has to be a Probe.
        for (Node* child : parent->getChildren())
            out.push_back(static_cast<Probe*>(child)->label());
        return out;
    }

    using Strings = std::vector<std::string>;
};

// --- creation and identity ----------------------------------------------------

TEST_F(NodeHierarchyTest, ANewNodeHasTheDocumentedDefaults)
{
    Node* node = Node::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), Node::INVALID_TAG);
    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getLocalZOrder(), 0);
    EXPECT_EQ(node->getGlobalZOrder(), 0.0f);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_FALSE(node->isRunning());
    EXPECT_TRUE(node->isVisible());
    // A node takes its scheduler, action manager and event dispatcher from the director when it is
    // created.
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(node->getEventDispatcher(), director->getEventDispatcher());
    EXPECT_EQ(node->getCameraMask(), 1);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = -1");
    node->setTag(42);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 42");
}

TEST_F(NodeHierarchyTest, ANodeHoldsAReferenceToEachService)
{
    gx::Scheduler* scheduler = director->getScheduler();
    // Compared as a difference, since the director and others hold references of their own.
    const unsigned before = scheduler->getReferenceCount();
    {
        Node* node = Node::create();
        // Keeps the node through the drain. With the pool's reference gone, the release below is
        // the last one and deletes the node, which must give the scheduler's reference back.
        node->retain();
        EXPECT_EQ(scheduler->getReferenceCount(), before + 1);
        drain();
        node->release();
    }
    EXPECT_EQ(scheduler->getReferenceCount(), before);
}

TEST_F(NodeHierarchyTest, TheUserObjectIsRetainedUntilReplacedOrTheNodeGoes)
{
    Node* node = Node::create();
    node->retain();
    Node* first = Node::create();
    first->retain();
    // From here the test holds the only reference to each node, so a count of 2 on `first` means
    // that the node holds the other.
    drain();

    node->setUserObject(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // An implementation that released the old object before retaining the new one could delete it
    // here when the node held the last reference.
    node->setUserObject(first);  // the same object again keeps it alive
    EXPECT_EQ(first->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);

    node->setUserObject(first);
    node->release();  // the node goes and takes its reference along
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}

TEST_F(NodeHierarchyTest, TheProgramStateIsRetainedAndBoundToTheNode)
{
    Node* node = make("node");
    // Made with `new`, so the state starts with one reference that belongs to the test and is
    // given back at the end. The node adds the second.
    auto* state = new gx::GLProgramState();
    node->setGLProgramState(state);
    EXPECT_EQ(node->getGLProgramState(), state);
    EXPECT_EQ(state->getNodeBinding(), node);
    EXPECT_EQ(state->getReferenceCount(), 2u);
    // Setting the current state again must leave the count at 2: neither a second retain nor a
    // lost one.
    node->setGLProgramState(state);
    EXPECT_EQ(state->getReferenceCount(), 2u);
    EXPECT_EQ(node->getGLProgram(), nullptr);  // a state without a program
    // Clearing the state releases it, and the program lookup has to cope with having no state at
    // all.
    node->setGLProgramState(nullptr);
    EXPECT_EQ(state->getReferenceCount(), 1u);
    EXPECT_EQ(node->getGLProgram(), nullptr);
    state->release();
}

// --- adding, removing, ordering ------------------------------------------------

TEST_F(NodeHierarchyTest, AddChildFormsSetZOrderTagOrNameAndTheParent)
{
    Node* parent = make("parent");
    Probe* a = make("a");
    Probe* b = make("b");
    Probe* c = make("c");
    Probe* d = make("d");
    // Set before adding, to show which values each form of addChild keeps and which it replaces:
    // `d` has its tag 11 replaced by 77, while `c` keeps 9 because it is added by name.
    a->setName("kept-a");
    a->setLocalZOrder(3);
    c->setTag(9);
    d->setTag(11);

    parent->addChild(a);              // own Z and name
    parent->addChild(b, -2);          // given Z
    parent->addChild(c, 1, "named");  // name set, tag kept
    parent->addChild(d, 5, 77);       // tag set

    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(a->getName(), "kept-a");
    EXPECT_EQ(b->getLocalZOrder(), -2);
    EXPECT_EQ(c->getName(), "named");
    EXPECT_EQ(c->getTag(), 9);
    EXPECT_EQ(d->getTag(), 77);
    for (Node* child : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(c), static_cast<Node*>(d)}) {
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(child->getReferenceCount(), 2u);  // the pool and the parent
    }
    // Not sorted before the next visit or sortAllChildren.
    EXPECT_EQ(labels(parent), (Strings{"a", "b", "c", "d"}));
    parent->sortAllChildren();
    // The Z values are b = -2, c = 1, a = 3 and d = 5.
    EXPECT_EQ(labels(parent), (Strings{"b", "c", "a", "d"}));
}

TEST_F(NodeHierarchyTest, ArrivalNumbersAreUniqueAndIncreasing)
{
    Node* parent = make("parent");
    Probe* a = make("a");
    Probe* b = make("b");
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_GT(a->getOrderOfArrival(), 0u);
    // Nothing else is added between the two calls, so the numbers are consecutive.
    EXPECT_EQ(b->getOrderOfArrival(), a->getOrderOfArrival() + 1);
    // The sort key holds the local Z in its upper 32 bits and the arrival number in the lower
    // ones, so comparing two keys compares Z first and arrival second. Here Z is 0, which leaves
    // the upper half empty.
    EXPECT_EQ(a->getSortKey() >> 32, 0);
}

TEST_F(NodeHierarchyTest, SortingIsByLocalZThenArrival)
{
    Node* parent = make("parent");
    Probe* first = make("first");
    Probe* second = make("second");
    Probe* negative = make("negative");
    Probe* minimum = make("minimum");
    parent->addChild(first, 0);
    parent->addChild(second, 0);
    parent->addChild(negative, -1);
    // The lowest possible Z must still sort first, which fails if the key is compared as an
    // unsigned number or if Z overflows while the key is built.
    parent->addChild(minimum, INT_MIN);
    parent->sortAllChildren();
    EXPECT_EQ(labels(parent), (Strings{"minimum", "negative", "first", "second"}));

    // Reordering to the same Z puts the node after its equal-Z siblings.
    parent->reorderChild(first, 0);
    parent->sortAllChildren();
    EXPECT_EQ(labels(parent), (Strings{"minimum", "negative", "second", "first"}));

    // setLocalZOrder with a new value reorders too, with a new arrival.
    second->setLocalZOrder(INT_MAX);
    // Both nodes now share the highest Z. "second" was changed first and has the lower arrival
    // number, so it stays in front.
    first->setLocalZOrder(INT_MAX);
    parent->sortAllChildren();
    EXPECT_EQ(labels(parent), (Strings{"minimum", "negative", "second", "first"}));
    EXPECT_EQ(first->getSortKey() >> 32, INT_MAX);
    // The key is signed, so shifting it right gives a negative Z back unchanged.
    EXPECT_EQ(minimum->getSortKey() >> 32, INT_MIN);
}

TEST_F(NodeHierarchyTest, SetLocalZOrderWithTheSameValueChangesNothing)
{
    Node* parent = make("parent");
    Probe* a = make("a");
    Probe* b = make("b");
    parent->addChild(a, 4);
    parent->addChild(b, 4);
    parent->sortAllChildren();
    const uint32_t arrival = a->getOrderOfArrival();

    // Unlike reorderChild with an equal Z, this gives no new arrival number. With one, "a" would
    // sort behind "b" below.
    a->setLocalZOrder(4);
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    parent->sortAllChildren();
    EXPECT_EQ(labels(parent), (Strings{"a", "b"}));
}

TEST_F(NodeHierarchyTest, RemovingDetachesReleasesAndIgnoresStrangers)
{
    Log deleted;
    Node* parent = make("parent");
    // Probes given this log write an entry when they are deleted, which shows the moment the last
    // reference goes.
    Probe* a = make("a", &deleted);
    Probe* b = make("b", &deleted);
    Probe* stranger = make("stranger", &deleted);
    Node* strangersParent = make("other");
    strangersParent->addChild(stranger);
    parent->addChild(a, 0, 1);
    parent->addChild(b, 0, 2);
    // Without these references the drain below would delete both parents, as nothing else holds
    // them.
    parent->retain();
    strangersParent->retain();
    a->retain();
    drain();  // the parents hold the only references now (and a's extra one)

    // The child belongs to another parent, so clearing its parent pointer here would leave it
    // listed there but detached.
    parent->removeChild(stranger);  // not a child: nothing, not even a detach
    parent->removeChildByTag(99);
    parent->removeChildByName("nobody");
    EXPECT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(stranger->getParent(), strangersParent);
    EXPECT_TRUE(deleted.empty());

    parent->removeChildByTag(2);
    // After the drain the parent held the only reference to "b", so the removal deletes it at
    // once.
    EXPECT_EQ(gxtest::only(deleted, {"deleted"}), (Strings{"b.deleted"}));
    EXPECT_EQ(parent->getChildrenCount(), 1);

    a->removeFromParent();
    EXPECT_EQ(a->getParent(), nullptr);
    // "a" survives its removal because of the test's extra reference.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->removeFromParent();  // a root: nothing
    a->release();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
    strangersParent->release();
    // The log keeps growing, so the order tells the story: "b" at its removal, "a" at the test's
    // release, and the stranger only when its own parent goes.
    EXPECT_EQ(gxtest::only(deleted, {"deleted"}), (Strings{"b.deleted", "a.deleted", "stranger.deleted"}));
}

TEST_F(NodeHierarchyTest, RemoveAllChildrenDetachesEveryChild)
{
    Node* parent = make("parent");
    std::vector<Probe*> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(make("k" + std::to_string(i)));
        // Keeps the kids readable after the removal. Each has three references once added: the
        // pool's, the test's and the parent's.
        kids.back()->retain();
        parent->addChild(kids.back());
    }
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    for (Probe* kid : kids) {
        EXPECT_EQ(kid->getParent(), nullptr);
        EXPECT_EQ(kid->getReferenceCount(), 2u);  // pool + test
        kid->release();
    }
}

TEST_F(NodeHierarchyTest, TheDestructorOrphansTheChildrenBeforeReleasingThem)
{
    Probe* parent = make("parent");
    Probe* child = make("child");
    parent->addChild(child);
    // The child has to outlive its parent to be inspected. A parent pointer left in place would
    // now point at deleted memory.
    child->retain();
    drain();  // deletes the parent
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
}

// --- searching ----------------------------------------------------------------

TEST_F(NodeHierarchyTest, GetChildByTagAndByNameFindTheFirstInListOrder)
{
    Node* parent = make("parent");
    Probe* late = make("late");
    Probe* early = make("early");
    // Added first but with the higher Z, so the sort swaps the two. They share tag 7, and the
    // lookup returns whichever stands first in the list.
    parent->addChild(late, 5, 7);
    parent->addChild(early, -5, 7);
    // Insertion order until the next sort.
    EXPECT_EQ(parent->getChildByTag(7), late);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByTag(7), early);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);

    late->setName("button");
    early->setName("button-long");
    // Names are compared whole: "button" does not stop at "button-long", and "butto" finds
    // neither.
    EXPECT_EQ(parent->getChildByName("button"), late);
    EXPECT_EQ(parent->getChildByName("button-long"), early);
    EXPECT_EQ(parent->getChildByName("butto"), nullptr);
    EXPECT_EQ(parent->getChildByName(""), nullptr);
}

// A small tree for the name searches:
//   root
//   ├─ menu            (name "menu")
//   │  ├─ item "ok"
//   │  └─ item "cancel"
//   ├─ panel1          (name "panel1")
//   │  └─ "ok"
//   │     └─ "ok"      (a grandchild's child)
//   ├─ "ok"            (a direct child)
//   └─ "odd name!"     (not letters or digits)
//      └─ "ok"
class NodeSearchTest : public NodeHierarchyTest {
protected:
    // Labels spell out the path to a node while names repeat, so a result such as "panel1/ok/ok"
    // tells exactly which of the nodes named "ok" was found.
    void SetUp() override
    {
        NodeHierarchyTest::SetUp();
        root = make("root");
        menu = add(root, "menu", "menu");
        add(menu, "menu/ok", "ok");
        add(menu, "menu/cancel", "cancel");
        Node* panel = add(root, "panel1", "panel1");
        Node* panelOk = add(panel, "panel1/ok", "ok");
        add(panelOk, "panel1/ok/ok", "ok");
        add(root, "ok", "ok");
        Node* odd = add(root, "odd", "odd name!");
        add(odd, "odd/ok", "ok");
    }

    // Returns the new node so that the tree can be built downwards from it. The label is for the
    // test's eyes; the searches look at the name.
    Node* add(Node* parent, const std::string& label, const std::string& name)
    {
        Probe* node = make(label);
        node->setName(name);
        parent->addChild(node);
        return node;
    }

    // Collects the labels in the order the search reports them. The callback returns true, which
    // ends the search, once `stopAfter` nodes are found; 0 lets the search run to its end.
    Strings find(const std::string& pattern, size_t stopAfter = 0)
    {
        Strings found;
        root->enumerateChildren(pattern, [&](Node* node) {
            found.push_back(static_cast<Probe*>(node)->label());
            return stopAfter != 0 && found.size() >= stopAfter;
        });
        return found;
    }

    Node* root = nullptr;
    Node* menu = nullptr;
};

TEST_F(NodeSearchTest, PatternsSelectLevelsAndWholeNames)
{
    struct Case {
        const char* pattern;
        Strings expected;
    };
    // The order of results matters too. For "//ok" a node's matching children are reported before
    // the walk enters each child in turn: root gives "ok", then menu gives "menu/ok", then panel1
    // gives "panel1/ok" and below it "panel1/ok/ok", and "odd/ok" comes last. A pattern ending in
    // "/.." needs a parent level with a name of letters and digits, so the direct child "ok" is
    // not among its results.
    const Case cases[] = {
        {"ok", {"ok"}},                                          // children only
        {"o", {}},                                               // never a prefix
        {"menu/ok", {"menu/ok"}},                                // two levels
        {"panel1/ok", {"panel1/ok"}},                            //
        {"menu/.*", {"menu/ok", "menu/cancel"}},                 // regular expressions
        {"(menu|panel1)/ok", {"menu/ok", "panel1/ok"}},          //
        {"//ok", {"ok", "menu/ok", "panel1/ok", "panel1/ok/ok", "odd/ok"}},  // any depth, level by level
        {"//panel1/ok", {"panel1/ok"}},                          //
        {"ok/..", {"menu/ok", "panel1/ok"}},                   // "ok" among alnum-named children...
        {"//ok/..", {"menu/ok", "panel1/ok", "panel1/ok/ok"}},  // ...at any depth ("odd name!" is not alnum)
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.pattern), c.expected) << c.pattern;
}

TEST_F(NodeSearchTest, ACallbackReturningTrueStopsTheWholeSearch)
{
    EXPECT_EQ(find("//ok", 1), (Strings{"ok"}));
    // The third match lies inside panel1, so the stop has to pass up through the nested walks:
    // neither "panel1/ok/ok" nor "odd/ok" may follow.
    EXPECT_EQ(find("//ok", 3), (Strings{"ok", "menu/ok", "panel1/ok"}));
}

TEST_F(NodeSearchTest, HostilePatternsMatchNothingAndDoNotAbort)
{
    // Names can come from data: what is not a regular expression must not
    // throw out of the engine.
    const char* patterns[] = {"a(b", "[x", "*", "+", "ok)", "(?<", "\\", "a{2,1}", "//[", "menu/(", "//(/..",
                              "//..", "///..", "/", "//", "", "/..", "[[:nope:]]"};
    // Two kinds of input are mixed here: broken expressions such as "a(b" with its open group, and
    // patterns such as "//" or "/.." that leave no name to look for. Both must end without a call
    // and without an exception.
    for (const char* pattern : patterns) {
        int calls = 0;
        EXPECT_NO_THROW(root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return false;
        })) << pattern;
        EXPECT_EQ(calls, 0) << pattern;
    }
    // A missing callback is ignored.
    EXPECT_NO_THROW(root->enumerateChildren("ok", nullptr));
}

TEST_F(NodeSearchTest, NamesWithMetacharactersAreStillFoundByAValidPattern)
{
    Probe* special = make("special");
    special->setName("a+b");
    root->addChild(special);
    // The pattern that reaches the search is a\+b, in which the plus sign stands for itself.
    EXPECT_EQ(find("a\\+b"), (Strings{"special"}));
    EXPECT_EQ(find("a+b"), Strings{});  // as a pattern, "a+b" means "ab", "aab", ...
    // The lookup by name compares plain text, so no escaping is needed.
    EXPECT_EQ(root->getChildByName("a+b"), special);
}

TEST_F(NodeSearchTest, HugeNamesMatchNothingAndSayWhy)
{
    // Matching names this long would overflow the stack inside the
    // regular-expression engine.
    Probe* huge = make("huge");
    // Added to the root, so each search below meets this name among the first children it looks
    // at. It has to be skipped without ending the walk, since "longest" comes after it.
    huge->setName(std::string(50000, 'k'));
    root->addChild(huge);
    Probe* longest = make("longest");
    // A name of 256 characters must still match. The test fixes only these two lengths and says
    // nothing about those in between.
    longest->setName(std::string(256, 'k'));
    root->addChild(longest);

    // Has to exist before the searches run, as it is their message that is checked below.
    gxtest::LogCapture log;
    const struct {
        const char* pattern;
        Strings expected;
    } cases[] = {
        {"k+", {"longest"}},
        {"(k|j)*", {"longest"}},
        {"//k*", {"longest"}},
        {"[[:alnum:]]+", {"menu", "panel1", "ok", "longest"}},
        {".*", {"menu", "panel1", "ok", "odd", "longest"}},
    };
    // The last two cases also show that skipping the long name leaves the ordinary ones alone:
    // "odd name!" fails the letters-and-digits pattern but matches ".*".
    for (const auto& c : cases)
        EXPECT_EQ(find(c.pattern), c.expected) << c.pattern;
    EXPECT_TRUE(log.contains("Node::enumerateChildren: a name of 50000 characters")) << log.count();
    // The form with "/.." tests the root's children as parents, so it meets the long name as well
    // and must pass over it.
    EXPECT_EQ(find("ok/.."), (Strings{"menu/ok", "panel1/ok"}));
}

TEST_F(NodeSearchTest, ACallbackMayRemoveTheNodesItFinds)
{
    // Every "ok" removed as it is found; the walk goes on safely.
    Strings found;
    root->enumerateChildren("//ok", [&](Node* node) {
        // The label is read before the removal, which may drop the last reference to the node.
        found.push_back(static_cast<Probe*>(node)->label());
        // Changes the child list that the search is walking at this moment, so the search cannot
        // rely on that list staying as it was.
        node->removeFromParent();
        return false;
    });
    // The direct child and those of menu and panel1 and odd; the grandchild
    // went with its removed parent.
    EXPECT_EQ(found, (Strings{"ok", "menu/ok", "panel1/ok", "odd/ok"}));
    // A second search finds nothing, which shows that the first one missed no match that was still
    // in the tree.
    EXPECT_EQ(find("//ok"), Strings{});
}

// --- the scene of a node ------------------------------------------------------

TEST_F(NodeHierarchyTest, GetSceneFindsTheRootSceneOnly)
{
    gx::Scene* scene = gx::Scene::create();
    ASSERT_NE(scene, nullptr);
    Node* middle = make("middle");
    Node* leaf = make("leaf");
    // Asked before the leaf is attached, so that the results below come from the tree and not from
    // the node's creation.
    EXPECT_EQ(leaf->getScene(), nullptr);
    scene->addChild(middle);
    middle->addChild(leaf);
    // The leaf is two levels down, so the answer has to come from following the parents up to the
    // root.
    EXPECT_EQ(leaf->getScene(), scene);
    EXPECT_EQ(middle->getScene(), scene);
    EXPECT_EQ(scene->getScene(), nullptr);  // a scene without a parent

    // This tree has a root as well, but the root is no scene, so the answer is null and not the
    // topmost node.
    Node* plainRoot = make("plain");
    Node* plainLeaf = make("plainLeaf");
    plainRoot->addChild(plainLeaf);
    EXPECT_EQ(plainLeaf->getScene(), nullptr);
}

}  // namespace node_hierarchy_test
