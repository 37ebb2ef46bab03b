// The registry of the director's teardown: stages run in their written
// order whatever the order of registration, and a purge runs for as long as
// it is registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PurgeRegistry.h"

namespace purge_registry_test {

using gx::PurgeRegistry;
using gx::PurgeStage;

TEST(PurgeRegistryTest, StagesRunTopDownAndEachStageInTheOrderOfAdding)
{
    PurgeRegistry registry;
    std::vector<std::string> ran;
    // GLState is added first but has to run last, and entries of one stage are kept apart by
    // others, so running in plain order of adding would fail.
    const struct {
        PurgeStage stage;
        const char* name;
    } added[] = {
        {PurgeStage::GLState, "gl state"},       {PurgeStage::Foundation, "worker queue"},
        {PurgeStage::Scene, "sprite frames"},    {PurgeStage::Application, "application"},
        {PurgeStage::Text, "font atlases"},      {PurgeStage::Foundation, "user defaults"},
        {PurgeStage::TextLibraries, "freetype"}, {PurgeStage::Scene, "animations"},
        {PurgeStage::Text, "bitmap fonts"},
    };
    for (const auto& a : added)
        registry.add(a.stage, [&ran, name = a.name] { ran.push_back(name); });

    registry.run();
    // Within the Text stage, "font atlases" was added before "bitmap fonts" and so runs first.
    EXPECT_EQ(ran, (std::vector<std::string>{"application", "font atlases", "bitmap fonts", "freetype", "sprite frames",
                                             "animations", "worker queue", "user defaults", "gl state"}));
}

TEST(PurgeRegistryTest, ARemovedPurgeNoLongerRunsAndUnknownIdsAreIgnored)
{
    PurgeRegistry registry;
    int first = 0;
    int second = 0;
    const int id = registry.add(PurgeStage::Scene, [&first] { ++first; });
    registry.add(PurgeStage::Scene, [&second] { ++second; });
    // A run leaves the purges registered, which is why second reaches 2 after the next one.
    registry.run();
    registry.remove(id);
    // Removing an id again, or one that is not registered, must not disturb the other purge.
    registry.remove(id);
    registry.remove(12345);
    registry.run();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(PurgeRegistryTest, APurgeMayRegisterAnotherThatRunsFromTheNextRunOn)
{
    PurgeRegistry registry;
    int late = 0;
    // The new purge joins the very stage that is running. Each run adds one more: the first run
    // leaves late at 0, the second calls the one added before and adds another that waits, so late
    // is 1.
    registry.add(PurgeStage::Application, [&] { registry.add(PurgeStage::Application, [&late] { ++late; }); });
    registry.run();
    EXPECT_EQ(late, 0);
    registry.run();
    EXPECT_EQ(late, 1);
}

}  // namespace purge_registry_test
