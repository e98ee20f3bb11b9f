/*
 * Checks when and in what order ChangeNotifier tells its observers about changed fields. Outside a
 * batch a change is told at once; inside, it is held until the outermost Batch goes out of scope.
 * Observers are called only while their Subscription is held, so the tests keep it in a local for
 * as long as they want to listen.
 */
#include "model/change_notifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace panefit {
namespace {

using Fields = std::vector<ModelField>;

TEST(ChangeNotifier, ABatchTellsEachFieldOnceInTheOrderTheyFirstChanged)
{
    ChangeNotifier notifier;
    Fields told;
    auto sub = notifier.observe([&](ModelField f) { told.push_back(f); });
    {
        ChangeNotifier::Batch outer(notifier);
        notifier.changed(ModelField::layouts);
        {
            // The end of the inner batch tells nothing. The second change of layouts neither
            // repeats it nor moves it behind undoTitle.
            ChangeNotifier::Batch inner(notifier);
            notifier.changed(ModelField::undoTitle);
            notifier.changed(ModelField::layouts);
        }
        EXPECT_TRUE(told.empty()); // still inside the outer batch
        notifier.changed(ModelField::redoTitle);
    }
    EXPECT_EQ(told, (Fields{ModelField::layouts, ModelField::undoTitle, ModelField::redoTitle}));

    told.clear();
    notifier.changed(ModelField::notices); // no batch: at once
    EXPECT_EQ(told, Fields{ModelField::notices});
}

TEST(ChangeNotifier, FieldObserversHearOnlyTheirField)
{
    ChangeNotifier notifier;
    int layouts = 0;
    auto sub = notifier.observe(ModelField::layouts, [&] { ++layouts; });
    notifier.changed(ModelField::notices);
    notifier.changed(ModelField::layouts);
    EXPECT_EQ(layouts, 1);
}

TEST(ChangeNotifier, DroppedSubscriptionsAreNeverCalledAgainEvenMidRound)
{
    ChangeNotifier notifier;
    int second = 0;
    std::optional<Subscription> secondSub;
    // This observer subscribed first and is called first, so it drops the second one while the
    // round that would have reached it is still running.
    auto first = notifier.observe([&](ModelField) { secondSub.reset(); });
    secondSub = notifier.observe([&](ModelField) { ++second; });
    notifier.changed(ModelField::settings);
    EXPECT_EQ(second, 0);

    int third = 0;
    {
        auto sub = notifier.observe([&](ModelField) { ++third; });
    }
    notifier.changed(ModelField::settings);
    EXPECT_EQ(third, 0);
}

// Without the wait, the second observer would hear pendingLayout before the pendingPane that
// caused it. The condition in the first observer keeps it from answering its own change with yet
// another.
TEST(ChangeNotifier, AChangeMadeByAnObserverIsToldAfterTheCurrentRound)
{
    ChangeNotifier notifier;
    Fields first;
    Fields second;
    auto a = notifier.observe([&](ModelField f) {
        first.push_back(f);
        if (f == ModelField::pendingPane)
            notifier.changed(ModelField::pendingLayout); // a view consuming one request makes another
    });
    auto b = notifier.observe([&](ModelField f) { second.push_back(f); });
    notifier.changed(ModelField::pendingPane);
    EXPECT_EQ(first, (Fields{ModelField::pendingPane, ModelField::pendingLayout}));
    EXPECT_EQ(second, (Fields{ModelField::pendingPane, ModelField::pendingLayout}));
}

TEST(ChangeNotifier, ASubscriptionMayOutliveTheNotifier)
{
    Subscription sub;
    {
        ChangeNotifier notifier;
        sub = notifier.observe([](ModelField) {});
    }
    sub.reset(); // must not touch the notifier that is gone
    SUCCEED();
}

} // namespace
} // namespace panefit
