/*
 * Exercises the table of other window managers and the lookup that pairs its entries with
 * applications on a simulated desktop. Each test launches what it needs through the fixture's run,
 * then reads pairs that hold the table entry first and the running application second.
 */
#include "engine/competitor.h"

#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"

#include <gtest/gtest.h>

using namespace panefit;

namespace {

class CompetitorTest : public ::testing::Test {
protected:
    Pid run(const std::string& bundleID, const std::string& name)
    {
        sim::AppSpec spec;
        spec.bundleID = bundleID;
        spec.name = name;
        return desktop.addApplication(spec);
    }

    sim::VirtualTime time;
    // Takes a reference to time while being built, so it has to stay declared after it: members
    // are initialised in declaration order.
    sim::SimDesktop desktop{time};
};

} // namespace

TEST_F(CompetitorTest, KnownTableStartsWithThePresetsOwnersAndKeepsItsOrder)
{
    auto known = Competitor::known();
    // ASSERT stops the test here, because indexing up to known[11] would run past the end of a
    // shorter table.
    ASSERT_EQ(known.size(), 12u);
    EXPECT_EQ(known[0], (Competitor{"com.irradiatedsoftware.SizeUp", "SizeUp"}));
    EXPECT_EQ(known[1], (Competitor{"com.knollsoft.Rectangle", "Rectangle"}));
    EXPECT_EQ(known[2], (Competitor{"com.knollsoft.Hookshot", "Rectangle Pro"}));
    EXPECT_EQ(known[11], (Competitor{"com.sempliva.Tiles", "Tiles"}));
}

TEST_F(CompetitorTest, RunningFollowsTableOrderNotLaunchOrder)
{
    // An application that is not in the table must add no pair. The other two are started in
    // reverse of their table positions, 1 and 2, so a result in launch order would fail.
    run("com.example.Editor", "Editor");
    run("com.knollsoft.Hookshot", "Rectangle Pro");
    run("com.knollsoft.Rectangle", "Rectangle");
    auto running = Competitor::running(desktop);
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].first.name, "Rectangle");
    EXPECT_EQ(running[1].first.name, "Rectangle Pro");
    EXPECT_EQ(running[1].second.bundleID, "com.knollsoft.Hookshot");
}

TEST_F(CompetitorTest, TwoInstancesGiveOnePairWithTheFirst)
{
    Pid first = run("com.manytricks.Moom", "Moom");
    run("com.manytricks.Moom", "Moom");
    auto running = Competitor::running(desktop);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].second.pid, first);
}

TEST_F(CompetitorTest, NoneRunningGivesNothing)
{
    run("com.example.Editor", "Editor");
    EXPECT_TRUE(Competitor::running(desktop).empty());
}
