// Render commands on their own: index trimming, material ids, the shared
// quad indices, group ids and how a render queue files and sorts commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "RendererFixture.h"
#include "foundation/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace render_command_test {

using gx::BlendFunc;
using gx::GLProgramState;
using gx::TrianglesCommand;

// Stand-ins for program states: only their addresses count.
GLProgramState* fakeState(int n)
{
    // Gives 0x1000, 0x2000 and so on: distinct and not null, but nothing lives there, so a command
    // holding one must not be rendered.
    return reinterpret_cast<GLProgramState*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(TrianglesCommandTest, IndexCountsAreCutToWholeTriangles)
{
    gx::V3F_C4B_T2F verts[4];
    unsigned short indices[8] = {0, 1, 2, 3, 2, 1, 0, 0};
    // 7 and 8 are cut to 6, 6 stays, and 2 is less than one triangle and gives 0. The array holds
    // 8 indices, enough for the largest count.
    for (int count : {7, 8, 6, 2}) {
        TrianglesCommand command;
        command.init(0, 1u, nullptr, BlendFunc::DISABLE, {verts, indices, 4, count}, gx::Mat4(), 0);
        EXPECT_EQ(command.getIndexCount(), count - count % 3) << count;
        EXPECT_EQ(command.getVertexCount(), 4);
    }
}

TEST(TrianglesCommandTest, MaterialIdsDependOnTextureBlendAndProgramStateOnly)
{
    gx::V3F_C4B_T2F verts[3];
    unsigned short indices[3] = {0, 1, 2};
    gx::Mat4 moved;
    gx::Mat4::createTranslation(10, 20, 0, &moved);

    TrianglesCommand a;
    a.init(0, 5u, fakeState(1), BlendFunc::ALPHA_PREMULTIPLIED, {verts, indices, 3, 3}, gx::Mat4(), 0);
    TrianglesCommand b;
    // Order, vertex count, index count and matrix all differ from a; texture, blend and program
    // state are the same, so the id must be too.
    b.init(7, 5u, fakeState(1), BlendFunc::ALPHA_PREMULTIPLIED, {verts, indices, 1, 0}, moved, 0);
    EXPECT_EQ(a.getMaterialId(), b.getMaterialId());
    EXPECT_EQ(a.getMaterialId(), TrianglesCommand::computeMaterialId(5, BlendFunc::ALPHA_PREMULTIPLIED, fakeState(1)));

    struct Change {
        GLuint texture;
        BlendFunc blend;
        GLProgramState* state;
    };
    // Each row changes one part of a's material and keeps the other two, so an id that ignored
    // that part would show up as equal.
    const Change changes[] = {
        {6, BlendFunc::ALPHA_PREMULTIPLIED, fakeState(1)},
        {5, BlendFunc::ALPHA_NON_PREMULTIPLIED, fakeState(1)},
        {5, {GL_ONE, GL_ONE}, fakeState(1)},
        {5, BlendFunc::ALPHA_PREMULTIPLIED, fakeState(2)},
    };
    for (const auto& c : changes) {
        TrianglesCommand other;
        other.init(0, c.texture, c.state, c.blend, {verts, indices, 3, 3}, gx::Mat4(), 0);
        EXPECT_NE(other.getMaterialId(), a.getMaterialId()) << c.texture << " " << c.blend.src << " " << c.blend.dst;
    }

    // A refill with another material takes its id.
    b.init(0, 6u, fakeState(1), BlendFunc::ALPHA_PREMULTIPLIED, {verts, indices, 3, 3}, gx::Mat4(), 0);
    // b had the id for texture 5 before, so an id kept from the first init would fail here.
    EXPECT_EQ(b.getMaterialId(), TrianglesCommand::computeMaterialId(6, BlendFunc::ALPHA_PREMULTIPLIED, fakeState(1)));
}

// The shared array only grows in a process, so its growth is watched in a
// fresh one. Returns the number of failed checks.
int checkSharedIndexGrowth()
{
    // Enough for the largest command below, which takes 10,000 quads.
    std::vector<gx::V3F_C4B_T2F_Quad> quads(11000);
    int failures = 0;
    // The parent process sees only the exit status, so failed checks are counted and returned
    // instead of being reported with EXPECT.
    auto expect = [&failures](bool ok) { failures += ok ? 0 : 1; };
    // -1 means no array has been made yet, so this check has to come before the first init.
    expect(gx::QuadCommand::getSharedIndicesCapacity() == -1);
    gx::QuadCommand first;
    first.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 1, gx::Mat4(), 0);
    // One quad needs 6 indices, but the array starts at 2560.
    expect(gx::QuadCommand::getSharedIndicesCapacity() == 2560);
    const unsigned short* indices = gx::QuadCommand::getSharedIndices();
    // Quad n uses vertices 4n to 4n + 3 in the order 0, 1, 2, 3, 2, 1. Quad 1 therefore fills
    // places 6 to 11 with 4, 5, 6, 7, 6, 5.
    const unsigned short quad1[6] = {4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 6; ++i)
        expect(indices[6 + i] == quad1[i]);

    gx::QuadCommand second;
    second.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 500, gx::Mat4(), 0);  // 3,000 indices
    // 3,000 indices do not fit in 2560, so the array grows to the need plus a quarter: 3,000 + 750
    // = 3750.
    expect(gx::QuadCommand::getSharedIndicesCapacity() == 3750);
    // The first command still points at the array it was filled with,
    // which stays valid.
    expect(first.getIndices() == indices);
    // Place 11 is the last index of quad 1. Reading it through the first command shows that the
    // old array still has its contents after the growth.
    expect(first.getIndices()[11] == 5);

    gx::QuadCommand third;
    third.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 10000, gx::Mat4(), 0);  // 60,000 indices
    // 60,000 plus a quarter would be 75,000, which is cut to the cap of 65536.
    expect(gx::QuadCommand::getSharedIndicesCapacity() == 65536);
    expect(third.getIndexCount() == 60000);
    // The last index of quad 9999 is 39,997, which still fits an unsigned short.
    expect(third.getIndices()[59999] == 4 * 9999 + 1);
    return failures;
}

TEST(QuadCommandDeathTest, TheSharedIndicesGrowByAQuarterUpToTheCap)
{
    // The threadsafe style starts the test binary anew for the child, so the shared array does not
    // exist there yet. A plain fork would inherit whatever earlier tests had grown.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(checkSharedIndexGrowth()), ::testing::ExitedWithCode(0), "");
}

TEST(QuadCommandTest, MoreQuadsThanTheSharedIndicesAddressAreRefused)
{
    // The capture must be in place before init, which logs the refusal.
    gxtest::LogCapture log;
    std::vector<gx::V3F_C4B_T2F_Quad> quads(gx::QuadCommand::MAX_QUADS + 1);
    gx::QuadCommand command;
    command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), static_cast<ssize_t>(quads.size()), gx::Mat4(), 0);
    // A refused command is left empty rather than cut down to the limit.
    EXPECT_EQ(command.getIndexCount(), 0);
    EXPECT_EQ(command.getVertexCount(), 0);
    EXPECT_TRUE(log.contains("refused"));

    // The same command can be filled again after a refusal, and exactly MAX_QUADS is still
    // accepted.
    command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), gx::QuadCommand::MAX_QUADS, gx::Mat4(), 0);
    EXPECT_EQ(command.getIndexCount(), gx::QuadCommand::MAX_QUADS * 6);
    EXPECT_LE(command.getIndexCount(), gx::QuadCommand::getSharedIndicesCapacity());
}

TEST(GroupCommandTest, IdsAreRecycledLastInFirstOutAndQueuesStay)
{
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // Earlier tests may have made queues already, so only the growth from here is checked.
    const size_t queuesBefore = renderer->getRenderQueueCount();
    auto a = std::make_unique<gx::GroupCommand>();
    auto b = std::make_unique<gx::GroupCommand>();
    EXPECT_NE(a->getRenderQueueId(), b->getRenderQueueId());
    EXPECT_NE(a->getRenderQueueId(), 0);

    const int idA = a->getRenderQueueId();
    a->init(3);
    // init sets the order but keeps the queue id, which the group holds for its whole life.
    EXPECT_EQ(a->getRenderQueueId(), idA);
    EXPECT_EQ(a->getGlobalOrder(), 3.0f);

    const int idB = b->getRenderQueueId();
    // Destroying the group frees its id, and the next group made takes it. c then lives to the end
    // of the test, so idB is not free when d is made.
    b.reset();
    gx::GroupCommand c;
    EXPECT_EQ(c.getRenderQueueId(), idB);
    a.reset();
    // Queues are made only when no id is free: two alive at most.
    EXPECT_LE(renderer->getRenderQueueCount(), queuesBefore + 2);
    gx::GroupCommand d;
    EXPECT_EQ(d.getRenderQueueId(), idA);
    // An id that has been handed out again counts as in use.
    EXPECT_TRUE(renderer->getGroupCommandManager()->isInUse(idA));
}

// --- filing and sorting ---------------------------------------------------------------

gx::CustomCommand* makeCommand(std::vector<std::unique_ptr<gx::CustomCommand>>& owner, float order, bool is3D = false,
                               bool transparent = true)
{
    // The queue takes raw pointers, so owner keeps the commands alive. Growth of the vector moves
    // the unique_ptrs, not the commands themselves.
    owner.push_back(std::make_unique<gx::CustomCommand>());
    owner.back()->init(order);
    owner.back()->set3D(is3D);
    owner.back()->setTransparent(transparent);
    return owner.back().get();
}

TEST(RenderQueueTest, CommandsAreFiledByOrderAndSortedStably)
{
    std::vector<std::unique_ptr<gx::CustomCommand>> owner;
    gx::RenderQueue queue;
    gx::CustomCommand* pos2 = makeCommand(owner, 2);
    gx::CustomCommand* pos1a = makeCommand(owner, 1);
    gx::CustomCommand* neg = makeCommand(owner, -1);
    gx::CustomCommand* zero = makeCommand(owner, 0);
    // NaN is neither below nor above zero, so it is expected among the commands of order 0.
    gx::CustomCommand* nan = makeCommand(owner, std::numeric_limits<float>::quiet_NaN());
    gx::CustomCommand* opaque = makeCommand(owner, 0, true, false);
    gx::CustomCommand* transparent = makeCommand(owner, 0, true, true);
    gx::CustomCommand* pos1b = makeCommand(owner, 1);
    gx::CustomCommand* neg5 = makeCommand(owner, -5);
    // Commands go in as they were made, the order that the stable sort has to keep for equal
    // values.
    for (auto& command : owner)
        queue.push_back(command.get());
    queue.sort();

    using Q = gx::RenderQueue;
    using List = std::vector<gx::RenderCommand*>;
    EXPECT_EQ(queue.getSubQueue(Q::GLOBALZ_NEG), (List{neg5, neg}));
    // Both 3D commands have order 0 and are told apart by the transparent flag alone.
    EXPECT_EQ(queue.getSubQueue(Q::OPAQUE_3D), (List{opaque}));
    EXPECT_EQ(queue.getSubQueue(Q::TRANSPARENT_3D), (List{transparent}));
    EXPECT_EQ(queue.getSubQueue(Q::GLOBALZ_ZERO), (List{zero, nan}));
    // pos2 went in first but sorts last; pos1a and pos1b are equal and stay as they were pushed.
    EXPECT_EQ(queue.getSubQueue(Q::GLOBALZ_POS), (List{pos1a, pos1b, pos2}));
    EXPECT_EQ(queue.size(), owner.size());
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(RenderCommandTest, CommandsAre2DUnlessAskedFor3D)
{
    gx::CustomCommand command;
    // Flag bits 1 and 2 do not make the command 3D, and its depth stays 0.
    command.init(4, gx::Mat4(), 1 | 2);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    EXPECT_EQ(command.getGlobalOrder(), 4.0f);
    // A second init replaces the order and flags of the first.
    command.init(0, gx::Mat4(), gx::RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getType(), gx::RenderCommand::Type::CUSTOM_COMMAND);
}

}  // namespace render_command_test
