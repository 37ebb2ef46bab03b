/*
 * Checks the reference counting of gx::Ref, the release pools behind autorelease, and the object
 * ids. Probes from make() write their names into the fixture's deleted list when they are
 * destroyed, so a test can read both whether and in which order objects went. The pool stack is
 * process-wide, so the fixture drains the current pool before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RefProbe.h"
#include "foundation/Ref.h"
#include "foundation/ReleasePool.h"

using gxtest::RefProbe;

namespace ref_test {

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    // Probes still in the pool point to the deleted list, so they have to go before the fixture
    // does.
    void TearDown() override { drain(); }

    // Clears just the pool on top of the stack, so a test that pushes another one has to remove it
    // again before TearDown.
    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // The caller owns the one reference and has to give it up through release or autorelease.
    RefProbe* make(const std::string& name) { return new RefProbe(name, &deleted); }
    bool isDeleted(const std::string& name) const
    {
        return std::count(deleted.begin(), deleted.end(), name) > 0;
    }

    std::vector<std::string> deleted;
};

TEST_F(RefTest, RetainAndReleaseCountOwners)
{
    RefProbe* a = make("a");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->retain();
    EXPECT_EQ(a->getReferenceCount(), 2u);
    a->release();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_FALSE(isDeleted("a"));
    a->release();
    EXPECT_EQ(deleted, std::vector<std::string>{"a"});
}

TEST_F(RefTest, AutoreleaseHandsTheReferenceToThePool)
{
    RefProbe* a = make("a");
    EXPECT_EQ(a->autorelease(), a);
    // The count stays at 1 because the release itself waits for the drain.
    EXPECT_EQ(a->getReferenceCount(), 1u);

    RefProbe* kept = make("kept");
    kept->autorelease();
    kept->retain();  // someone takes it during the frame

    drain();
    EXPECT_TRUE(isDeleted("a"));
    EXPECT_FALSE(isDeleted("kept"));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_TRUE(isDeleted("kept"));
}

TEST_F(RefTest, EveryAutoreleaseIsOneReleaseInCallOrder)
{
    RefProbe* twice = make("twice");
    // Two autoreleases need two references. The drain takes the count from 2 to 0 before it
    // reaches "once".
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    RefProbe* once = make("once");
    once->autorelease();

    drain();
    EXPECT_EQ(deleted, (std::vector<std::string>{"twice", "once"}));
}

TEST_F(RefTest, AutoreleaseDuringADrainWaitsForTheNextDrain)
{
    RefProbe* late = make("late");
    RefProbe* first = make("first");
    // Runs in the destructor of first, so late joins the pool while that pool is being emptied.
    first->onDelete = [late](RefProbe*) { late->autorelease(); };
    first->autorelease();

    drain();
    EXPECT_TRUE(isDeleted("first"));
    EXPECT_FALSE(isDeleted("late"));
    EXPECT_EQ(late->getReferenceCount(), 1u);

    drain();
    EXPECT_TRUE(isDeleted("late"));
}

TEST_F(RefTest, ObjectIdsFollowCreationOrder)
{
    RefProbe a, b, c;
    EXPECT_NE(a.getObjectId(), 0u);
    // The three are constructed from left to right, and the exact steps hold only if no other Ref
    // is created in between.
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
    EXPECT_EQ(c.getObjectId(), a.getObjectId() + 2);
}

TEST_F(RefTest, ObjectIdsStayUniqueAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Sized before the threads start, so each thread appends to its own inner list without a lock.
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each probe dies before the next one is made, so an id used again after deletion
                // would be caught too.
                RefProbe probe;
                ids[t].push_back(probe.getObjectId());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::set<uint32_t> unique;
    for (const auto& list : ids)
        unique.insert(list.begin(), list.end());
    // 4 x 200 gives 800 ids; a duplicate would make the set smaller.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST_F(RefTest, ACopyIsANewObject)
{
    RefProbe original;
    // Raises the count to 2, so a copy that took the count over would show.
    original.retain();
    RefProbe copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_GT(copy.getObjectId(), original.getObjectId());

    RefProbe target;
    uint32_t targetId = target.getObjectId();
    // Assignment must leave the target's own count and id alone.
    target = original;
    EXPECT_EQ(target.getReferenceCount(), 1u);
    EXPECT_EQ(target.getObjectId(), targetId);
    // Takes back the extra retain. The count goes from 2 to 1, never to 0, which would delete an
    // object that lives on the stack.
    original.release();
}

TEST_F(RefTest, ScriptFieldsStartEmpty)
{
    RefProbe probe;
    EXPECT_EQ(probe.getScriptId(), 0);
    EXPECT_EQ(probe.getScriptObject(), nullptr);
    EXPECT_FALSE(probe.isRooted());
}

// The pool stack is destroyed and re-created here; the fixture's drains run
// against whichever stack exists.
TEST_F(RefTest, DestroyingTheStackDrainsPoolsFromTheTopDown)
{
    auto* stack = gx::ReleasePoolStack::getInstance();
    gx::ReleasePool* first = stack->getCurrentPool();
    EXPECT_EQ(first->getName(), "gx autorelease pool");

    make("outer")->autorelease();
    // Creating a pool makes it the current one, so the next autorelease goes there and not to
    // first.
    auto* inner = new gx::ReleasePool("inner");
    EXPECT_EQ(stack->getCurrentPool(), inner);
    make("inner")->autorelease();
    EXPECT_EQ(inner->getObjectCount(), 1u);
    EXPECT_EQ(first->getObjectCount(), 1u);

    // The pointers stack, first and inner are not to be used after this, so the lines below ask
    // getInstance again.
    gx::ReleasePoolStack::destroyInstance();
    EXPECT_EQ(deleted, (std::vector<std::string>{"inner", "outer"}));

    // The next autorelease brings a fresh stack and first pool.
    make("again")->autorelease();
    EXPECT_EQ(gx::ReleasePoolStack::getInstance()->getCurrentPool()->getName(), "gx autorelease pool");
    drain();
    EXPECT_TRUE(isDeleted("again"));
}

TEST_F(RefTest, DeletingAPoolPopsItAndReleasesWhatItsDrainAutoreleased)
{
    auto* stack = gx::ReleasePoolStack::getInstance();
    gx::ReleasePool* first = stack->getCurrentPool();

    auto* pool = new gx::ReleasePool("scratch");
    RefProbe* late = make("late");
    RefProbe* a = make("a");
    a->onDelete = [late](RefProbe*) { late->autorelease(); };
    a->autorelease();

    delete pool;
    EXPECT_EQ(stack->getCurrentPool(), first);
    // Unlike a plain clear, deleting the pool does not leave late for a later drain.
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "late"}));
    // Nor was late passed down to the pool below.
    EXPECT_EQ(first->getObjectCount(), 0u);
}

}  // namespace ref_test
