/*
 * Checks the state an update session holds and how it tells observers about changes. Setters store
 * values independently of the stage, and the fraction is worked out from them when read, with the
 * stage choosing which values count. Observers receive the name of the changed field rather than
 * its value, and they hear nothing when a setter repeats what is stored. The callbacks can be
 * called at any time, even before they are set.
 */
#include "model/update_session.h"

#include <gtest/gtest.h>

#include <vector>

namespace panefit {
namespace {

using Kind = UpdateSession::StageKind;
using Field = UpdateSession::Field;

TEST(UpdateSessionTest, ANewSessionIsEmptyAndItsCallbacksDoNothing)
{
    UpdateSession s;
    EXPECT_EQ(s.stage(), UpdateSession::Stage{});
    EXPECT_EQ(s.kind(), Kind::checking);
    EXPECT_TRUE(s.version().empty());
    EXPECT_FALSE(s.released() || s.notesURL() || s.notesFailed() || s.fraction());
    EXPECT_TRUE(s.notes().empty());
    EXPECT_EQ(s.received() + s.expected(), 0u);
    EXPECT_EQ(s.extraction(), 0.0);
    // Calling an empty std::function throws, so these calls pass only because the session starts
    // with functions that do nothing.
    s.onInstall(), s.onLater(), s.onCancel(), s.onClose(), s.onRetry();
    s.setCallbacks({}, {}, {}, {}, {}); // empty functions become the no-op again
    s.onInstall(), s.onRetry();
}

TEST(UpdateSessionTest, FractionByStage)
{
    struct Case {
        Kind kind;
        std::uint64_t received, expected;
        double extraction;
        std::optional<double> fraction;
    };
    // Downloading divides received by expected and stops at 1: 450 of 300 gives 1.0. An expected
    // size of 0 gives no fraction instead of a division by zero. Extracting returns its own value
    // unclamped, so 1.5 stays 1.5. The other stages have no fraction even with both counters set.
    const std::vector<Case> cases{
        {Kind::downloading, 500, 0, 0, std::nullopt},
        {Kind::downloading, 0, 300, 0, 0.0},
        {Kind::downloading, 150, 300, 0, 0.5},
        {Kind::downloading, 450, 300, 0, 1.0},
        {Kind::extracting, 150, 300, 0.25, 0.25},
        {Kind::extracting, 0, 0, 1.5, 1.5},
        {Kind::found, 150, 300, 0.5, std::nullopt},
        {Kind::installing, 150, 300, 0.5, std::nullopt},
        {Kind::checking, 150, 300, 0.5, std::nullopt},
        {Kind::upToDate, 150, 300, 0.5, std::nullopt},
        {Kind::failed, 150, 300, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        UpdateSession s;
        s.setStage(c.kind);
        s.setReceived(c.received);
        s.setExpected(c.expected);
        s.setExtraction(c.extraction);
        EXPECT_EQ(s.fraction(), c.fraction) << static_cast<int>(c.kind) << " " << c.received << "/" << c.expected;
    }
}

TEST(UpdateSessionTest, OnlyARealChangeNotifies)
{
    UpdateSession s;
    std::vector<Field> told;
    // Notices last as long as this handle, so it must be kept while changes are being recorded.
    auto subscription = s.observe([&](Field f) { told.push_back(f); });

    s.setStage(Kind::downloading);
    s.setStage(Kind::downloading);
    s.setStage(UpdateSession::Stage::failed("B"));
    // Same kind but another message, so this counts as a change. Repeating "A" on the next line
    // does not.
    s.setStage(UpdateSession::Stage::failed("A"));
    s.setStage(UpdateSession::Stage::failed("A"));
    // The count already starts at 0, so this is silent, as is clearing the unset notes link below.
    s.setReceived(0);
    s.setReceived(s.received() + 10);
    s.setNotes({{"New", {"a"}}});
    s.setNotes({{"New", {"a"}}});
    s.setNotesURL(std::nullopt);
    s.setVersion("2.0");
    // Notifies even though empty functions replace empty ones, since std::function objects cannot
    // be compared with each other.
    s.setCallbacks({}, {}, {}, {}, {});
    EXPECT_EQ(told, (std::vector<Field>{Field::stage, Field::stage, Field::stage, Field::received, Field::notes,
                                        Field::version, Field::callbacks}));

    subscription.reset();
    s.setVersion("3.0");
    EXPECT_EQ(told.size(), 7u);
}

TEST(UpdateSessionTest, FailedWithAnEmptyMessageDiffersFromEveryOtherStage)
{
    const auto failed = UpdateSession::Stage::failed("");
    // The messages are empty on both sides, so the kind alone has to tell the stages apart.
    for (auto kind : {Kind::checking, Kind::found, Kind::downloading, Kind::extracting, Kind::installing, Kind::upToDate})
        EXPECT_NE(failed, (UpdateSession::Stage{kind, {}}));
}

} // namespace
} // namespace panefit
