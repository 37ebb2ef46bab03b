/*
 * Exercises gx::Vector, gx::Map and the gx::RefArray functions through their effect on the
 * reference counts of three probes and on a log of deleted names. The fixture starts with one
 * reference to each probe, so a count of 2 means one container slot holds it too. Tests that check
 * deletion order first fill a container and then give the fixture's references away, so that the
 * container's release becomes the last one. The body's local containers are gone before TearDown
 * runs, which then releases the probes that were not given away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RefProbe.h"
#include "foundation/Map.h"
#include "foundation/RefArray.h"
#include "foundation/Vector.h"

using gxtest::RefProbe;

namespace containers_test {

using Counts = std::vector<unsigned>;
using Names = std::vector<std::string>;

// Three probes a, b, c owned by the fixture (count 1 each) and a log of
// deletions.
class ContainerTest : public ::testing::Test {
protected:
    // A probe in the given set may already be deleted, so its pointer is only compared here and
    // not followed. Releasing it again would touch a dead object or take a reference that belongs
    // to someone else.
    void TearDown() override
    {
        for (RefProbe* probe : {a, b, c})
            if (!given.count(probe))
                probe->release();
    }

    bool isDeleted(const std::string& name) const
    {
        return std::count(deleted.begin(), deleted.end(), name) > 0;
    }
    // Reads all three probes, so it may be called only while a, b and c are all alive.
    Counts counts() const { return {a->getReferenceCount(), b->getReferenceCount(), c->getReferenceCount()}; }
    // The references of the local vector travel with the returned value, so a caller sees a count
    // of 2 per probe: the fixture's and the vector's.
    gx::Vector<RefProbe*> abc() const
    {
        gx::Vector<RefProbe*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(c);
        return v;
    }
    Names names(const gx::Vector<RefProbe*>& v) const
    {
        Names result;
        for (RefProbe* probe : v)
            result.push_back(probe->name());
        return result;
    }
    // Drops the fixture's own references, leaving the containers as the
    // only owners.
    void giveAway() { giveAway({a, b, c}); }
    // Each probe must already sit in a container, otherwise this release deletes it at once. It
    // must also be passed only once per test, since every call drops a reference.
    void giveAway(std::initializer_list<RefProbe*> which)
    {
        for (RefProbe* probe : which) {
            given.insert(probe);
            probe->release();
        }
    }

    // Names stand in order of deletion, and several tests compare the whole list to check that
    // order. The probes below take its address when they are built.
    Names deleted;
    RefProbe* a = new RefProbe("a", &deleted);
    RefProbe* b = new RefProbe("b", &deleted);
    RefProbe* c = new RefProbe("c", &deleted);
    std::set<RefProbe*> given;
};

// ---- Vector ---------------------------------------------------------------

TEST_F(ContainerTest, VectorHoldsOneReferencePerStoredPointer)
{
    {
        gx::Vector<RefProbe*> v;
        v.pushBack(a);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        v.pushBack(a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        v.insert(0, b);
        EXPECT_EQ(names(v), (Names{"b", "a", "a"}));
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(v.at(1), a);
        // The vector is now b, a, a, and the search stops at the first match, so the result is 1
        // and not 2.
        EXPECT_EQ(v.getIndex(a), 1);
        EXPECT_EQ(v.getIndex(c), -1);
        EXPECT_TRUE(v.contains(b));
        EXPECT_FALSE(v.contains(c));
        EXPECT_EQ(counts(), (Counts{3, 2, 1}));  // reads changed nothing
    }
    // Two slots held a, so the destructor has to release it twice: 3 goes down to 1.
    EXPECT_EQ(counts(), (Counts{1, 1, 1}));
}

TEST_F(ContainerTest, VectorCopyRetainsAndMoveDoesNot)
{
    gx::Vector<RefProbe*> v = abc();
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
    {
        gx::Vector<RefProbe*> copy(v);
        EXPECT_EQ(counts(), (Counts{3, 3, 3}));
        gx::Vector<RefProbe*> moved(std::move(copy));
        // The references change owner without a retain or release. The three are the fixture's,
        // v's and moved's.
        EXPECT_EQ(counts(), (Counts{3, 3, 3}));
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(names(moved), (Names{"a", "b", "c"}));
    }
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
}

TEST_F(ContainerTest, VectorSelfAssignmentChangesNothing)
{
    gx::Vector<RefProbe*> v = abc();
    gx::Vector<RefProbe*>& same = v;
    // Clearing the target before reading the source would lose the elements here, because both are
    // the same vector.
    v = same;
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
    v = std::move(same);
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
    EXPECT_EQ(names(v), (Names{"a", "b", "c"}));
}

TEST_F(ContainerTest, VectorAssignmentReleasesTheOldElements)
{
    gx::Vector<RefProbe*> v;
    v.pushBack(a);
    gx::Vector<RefProbe*> other;
    other.pushBack(b);
    other.pushBack(c);

    v = other;
    // a loses v's reference. b and c are now held by the fixture, other and v.
    EXPECT_EQ(counts(), (Counts{1, 3, 3}));
    v = std::move(other);
    // v drops the b and c it held and takes over the references of other, so each falls from 3 to
    // 2.
    EXPECT_EQ(counts(), (Counts{1, 2, 2}));
    EXPECT_TRUE(other.empty());  // NOLINT(bugprone-use-after-move)
}

// An object that owns a vector, for assignments whose source dies with the
// elements the target lets go of.
struct Holder : RefProbe {
    using RefProbe::RefProbe;
    // Destroyed together with the holder, which releases the elements and ends the life of the
    // vector being assigned from.
    gx::Vector<RefProbe*> items;
};

TEST_F(ContainerTest, VectorAssignmentFromAVectorOwnedByAnOldElement)
{
    auto* holder = new Holder("holder", &deleted);
    holder->items.pushBack(b);
    gx::Vector<RefProbe*> v;
    v.pushBack(holder);
    holder->release();  // v is the holder's only owner

    // The new elements must be copied and retained before the old ones are released. In the other
    // order the holder would die first and its items would be read after destruction.
    v = holder->items;  // letting go of the holder destroys the source
    EXPECT_TRUE(isDeleted("holder"));
    EXPECT_EQ(names(v), (Names{"b"}));
    // One reference is the fixture's and one is v's. The holder's own went away with its items.
    EXPECT_EQ(b->getReferenceCount(), 2u);

    auto* second = new Holder("second", &deleted);
    second->items.pushBack(c);
    v.pushBack(second);
    second->release();
    // The move has the same hazard: the pointers must be taken out of second->items before v
    // releases second. v held b and second until now, so b drops back to 1.
    v = std::move(second->items);
    EXPECT_TRUE(isDeleted("second"));
    EXPECT_EQ(names(v), (Names{"c"}));
    EXPECT_EQ(counts(), (Counts{1, 1, 2}));
}

TEST_F(ContainerTest, VectorRemovalsRelease)
{
    gx::Vector<RefProbe*> v = abc();
    v.pushBack(a);
    giveAway();  // v owns everything: removing an element deletes it

    // v is a, b, c, a, so a has two references and outlives the removal of its first slot.
    v.eraseObject(a);  // only the first equal pointer
    EXPECT_EQ(names(v), (Names{"b", "c", "a"}));
    EXPECT_FALSE(isDeleted("a"));

    // The returned iterator points at the element that slid into the freed place, here c.
    auto next = v.erase(v.begin());
    EXPECT_EQ(*next, c);
    EXPECT_EQ(deleted, (Names{"b"}));

    v.popBack();
    EXPECT_EQ(deleted, (Names{"b", "a"}));

    v.eraseObject(b);  // absent: nothing
    v.clear();
    EXPECT_EQ(deleted, (Names{"b", "a", "c"}));
    EXPECT_TRUE(v.empty());
}

// Leaving the inner scope destroys v while it is the only owner, so the log shows the order in
// which the destructor walks the elements.
TEST_F(ContainerTest, VectorReleasesFirstToLast)
{
    {
        gx::Vector<RefProbe*> v = abc();
        giveAway();
    }
    EXPECT_EQ(deleted, (Names{"a", "b", "c"}));
}

TEST_F(ContainerTest, VectorReplaceRetainsTheNewBeforeReleasingTheOld)
{
    gx::Vector<RefProbe*> v = abc();
    giveAway();

    // The count is 1, so releasing before retaining would delete a and store a dangling pointer.
    // The right order goes 1, 2, 1.
    v.replace(0, a);  // by itself: must stay alive
    EXPECT_FALSE(isDeleted("a"));
    EXPECT_EQ(a->getReferenceCount(), 1u);

    v.replace(0, c);
    EXPECT_EQ(deleted, (Names{"a"}));
    EXPECT_EQ(names(v), (Names{"c", "b", "c"}));
    EXPECT_EQ(c->getReferenceCount(), 2u);
}

TEST_F(ContainerTest, VectorAppendingItselfDoublesEveryElement)
{
    gx::Vector<RefProbe*> v = abc();
    // Source and target are the same vector, so the number of elements to append has to be settled
    // before it grows. A loop that followed the growing size would not end.
    v.pushBack(v);
    EXPECT_EQ(names(v), (Names{"a", "b", "c", "a", "b", "c"}));
    EXPECT_EQ(counts(), (Counts{3, 3, 3}));
    // With true every equal pointer is removed, so b loses both of its slots and falls from 3 to
    // 1.
    v.eraseObject(b, true);
    EXPECT_EQ(names(v), (Names{"a", "c", "a", "c"}));
    EXPECT_EQ(counts(), (Counts{3, 1, 3}));
}

TEST_F(ContainerTest, VectorReorderingKeepsCounts)
{
    gx::Vector<RefProbe*> v = abc();
    v.swap(0, 2);
    EXPECT_EQ(names(v), (Names{"c", "b", "a"}));
    v.reverse();
    EXPECT_EQ(names(v), (Names{"a", "b", "c"}));
    // The algorithm moves raw pointers through the iterators, without any retain or release. That
    // is sound because the same set of pointers is in the vector afterwards.
    std::stable_sort(v.begin(), v.end(), [](RefProbe* x, RefProbe* y) { return x->name() > y->name(); });
    EXPECT_EQ(names(v), (Names{"c", "b", "a"}));
    EXPECT_EQ(v.front(), c);
    EXPECT_EQ(v.back(), a);
    EXPECT_EQ(counts(), (Counts{2, 2, 2}));
}

// An element whose destructor looks at the container it is being removed
// from (a child asking its parent's list, say) must see only live elements.
TEST_F(ContainerTest, VectorElementDestructorMayLookAtTheVector)
{
    gx::Vector<RefProbe*> v = abc();
    giveAway();
    std::vector<size_t> seenSizes;
    // Runs while the probe is being deleted. The vector must have taken the pointer out before
    // releasing it, or contains would find the dying element and the loop would read it.
    auto look = [&v, &seenSizes](RefProbe* self) {
        EXPECT_FALSE(v.contains(self));
        for (RefProbe* other : v)
            EXPECT_GE(other->getReferenceCount(), 1u);  // reads each survivor
        seenSizes.push_back(v.size());
    };
    a->onDelete = look;
    b->onDelete = look;
    c->onDelete = look;

    v.erase(size_t{0});  // a
    v.clear();           // b, c
    EXPECT_EQ(deleted, (Names{"a", "b", "c"}));
    // Erasing a leaves 2 elements. clear shows 0 to both b and c, so it empties the vector before
    // it releases the first of them.
    EXPECT_EQ(seenSizes, (std::vector<size_t>{2, 0, 0}));
}

// ---- Map ------------------------------------------------------------------

TEST_F(ContainerTest, MapInsertRetainsAndReplacesUnderAKey)
{
    {
        gx::Map<std::string, RefProbe*> m;
        m.insert("k", a);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        // The key exists, so its value is replaced: b is retained, a is released, and the size
        // stays 1.
        m.insert("k", b);
        EXPECT_EQ(counts(), (Counts{1, 2, 1}));
        EXPECT_EQ(m.at("k"), b);
        EXPECT_EQ(m.size(), 1u);
        m.insert("other", b);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        // Looking up an absent key gives null and adds no entry, as the key list below confirms.
        EXPECT_EQ(m.at("missing"), nullptr);
        EXPECT_EQ(m.find("missing"), m.end());
        auto keys = m.keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (Names{"k", "other"}));
        EXPECT_EQ(m.keys(a), Names{});
    }
    EXPECT_EQ(counts(), (Counts{1, 1, 1}));
}

TEST_F(ContainerTest, MapReinsertingTheSameElementKeepsItAlive)
{
    gx::Map<std::string, RefProbe*> m;
    m.insert("k", a);
    giveAway();
    // The map holds the last reference to a, so the new value must be retained before the old one
    // is released, even though they are the same pointer. The count has to end at 1, not 2.
    m.insert("k", a);
    EXPECT_FALSE(isDeleted("a"));
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(ContainerTest, MapEraseReleasesOnlyWhatIsThere)
{
    gx::Map<std::string, RefProbe*> m;
    m.insert("a", a);
    m.insert("b", b);
    // c is in no map here and stays with the fixture, which releases it in TearDown.
    giveAway({a, b});

    EXPECT_EQ(m.erase("missing"), 0u);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(m.erase("a"), 1u);
    EXPECT_EQ(deleted, (Names{"a"}));
    EXPECT_EQ(m.erase("a"), 0u);

    // Erasing through an iterator returns the one that follows. b was the last entry left, so that
    // is end().
    auto next = m.erase(m.find("b"));
    EXPECT_EQ(next, m.end());
    EXPECT_EQ(deleted, (Names{"a", "b"}));
    EXPECT_TRUE(m.empty());
}

TEST_F(ContainerTest, MapCopyMoveAndSelfAssignment)
{
    gx::Map<int, RefProbe*> m;  // integer keys work too
    m.insert(1, a);
    m.insert(2, b);
    {
        gx::Map<int, RefProbe*> copy(m);
        EXPECT_EQ(counts(), (Counts{3, 3, 1}));
        gx::Map<int, RefProbe*> moved(std::move(copy));
        EXPECT_EQ(counts(), (Counts{3, 3, 1}));

        gx::Map<int, RefProbe*>& same = moved;
        moved = same;
        moved = std::move(same);
        EXPECT_EQ(counts(), (Counts{3, 3, 1}));

        gx::Map<int, RefProbe*> other;
        other.insert(3, c);
        moved = other;  // releases a and b once, retains c
        // a and b keep the references of the fixture and m. c is held by the fixture, other and
        // moved.
        EXPECT_EQ(counts(), (Counts{2, 2, 3}));
        EXPECT_EQ(moved.at(3), c);
    }
    EXPECT_EQ(counts(), (Counts{2, 2, 1}));
    m.clear();
    EXPECT_EQ(counts(), (Counts{1, 1, 1}));
}

// ---- RefArray -------------------------------------------------------------

class RefArrayTest : public ContainerTest {
protected:
    // The array gives up its references first, so the base class then drops the last ones. A null
    // array is accepted, which covers a test that has already freed it.
    void TearDown() override
    {
        gx::refArrayFree(array);
        ContainerTest::TearDown();
    }
    gx::RefArray* array = nullptr;
};

TEST_F(RefArrayTest, CapacityStartsAtSevenForZeroAndDoubles)
{
    array = gx::refArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    EXPECT_EQ(array->count, 0);
    // Seven appends fill the seven slots exactly, so asking for one more place each time must not
    // grow the array.
    for (int i = 0; i < 7; ++i) {
        gx::refArrayEnsureExtraCapacity(array, 1);
        gx::refArrayAppendObject(array, a);
    }
    EXPECT_EQ(array->capacity, 7);
    // Room for 7 + 1 = 8 items is needed and 7 is too little, so the capacity doubles once.
    gx::refArrayEnsureExtraCapacity(array, 1);
    gx::refArrayAppendObject(array, b);
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 8);
    EXPECT_EQ(counts(), (Counts{8, 2, 1}));

    // 8 + 30 = 38 places are needed. 28 is still too small, so the doubling goes on to 56, while
    // the old items stay and the new slots are null.
    gx::refArrayEnsureExtraCapacity(array, 30);  // 14 -> 28 -> 56
    EXPECT_EQ(array->capacity, 56);
    EXPECT_EQ(array->items[7], b);
    EXPECT_EQ(array->items[8], nullptr);
}

TEST_F(RefArrayTest, SearchIsByPointer)
{
    array = gx::refArrayNew(3);
    EXPECT_EQ(array->capacity, 3);
    EXPECT_EQ(gx::refArrayIndexOfObject(array, a), -1);
    gx::refArrayAppendObject(array, b);
    gx::refArrayAppendObject(array, a);
    gx::refArrayAppendObject(array, a);
    EXPECT_EQ(gx::refArrayIndexOfObject(array, a), 1);
    EXPECT_TRUE(gx::refArrayContainsObject(array, b));
    EXPECT_FALSE(gx::refArrayContainsObject(array, c));
}

TEST_F(RefArrayTest, RemovingAtAnIndexReleasesOnlyWhenAsked)
{
    array = gx::refArrayNew(4);
    gx::refArrayAppendObject(array, a);
    gx::refArrayAppendObject(array, b);
    gx::refArrayAppendObject(array, c);

    // With false the slot is closed but its reference is not dropped. The caller inherits it and
    // has to release it by hand, as done below, or a would leak.
    gx::refArrayRemoveObjectAtIndex(array, 0, false);
    EXPECT_EQ(a->getReferenceCount(), 2u);  // still the array's reference
    a->release();
    EXPECT_EQ(array->count, 2);
    EXPECT_EQ(array->items[0], b);
    EXPECT_EQ(array->items[1], c);

    gx::refArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(counts(), (Counts{1, 1, 2}));
    EXPECT_EQ(array->items[0], c);
    EXPECT_EQ(array->count, 1);
}

TEST_F(RefArrayTest, FreeReleasesLastToFirstAndNullsThePointer)
{
    array = gx::refArrayNew(0);
    for (RefProbe* probe : {a, b, c})
        gx::refArrayAppendObject(array, probe);
    giveAway();
    std::vector<int64_t> countsSeen;
    // Reads the array in the middle of refArrayFree, so the array and the pointer to it must stay
    // valid until the last item has been released.
    auto look = [this, &countsSeen](RefProbe*) { countsSeen.push_back(array->count); };
    a->onDelete = look;
    b->onDelete = look;
    c->onDelete = look;

    gx::refArrayFree(array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(deleted, (Names{"c", "b", "a"}));
    // The count drops before each release.
    EXPECT_EQ(countsSeen, (std::vector<int64_t>{2, 1, 0}));
    gx::refArrayFree(array);  // null: nothing
}

}  // namespace containers_test
