// The tour's controller: its window, its titles and every way a tour ends, each reported once.

#include "tour_fixture.h"

#include "ui/kit/board_button.h"
#include "ui/tour/onboarding_controller.h"
#include "ui/window_fit.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace panefit::testing {
namespace {

// Keeps the values passed to onFinished in order, so a test can check both what was reported and
// how often.
class OnboardingControllerTest : public TourFixture {
protected:
    void SetUp() override
    {
        TourFixture::SetUp();
        controller = std::make_unique<OnboardingController>(*env);
        controller->onFinished = [this](bool b) { reports.push_back(b); };
    }
    void TearDown() override
    {
        // The controller was built on the fixture's env, so it goes before the base class takes
        // that down.
        controller.reset();
        TourFixture::TearDown();
    }

    // The returned reference is good only while that window lives: after a close and settle(), ask
    // the controller again.
    OnboardingView& show(int startPage = 0)
    {
        controller->startPage = startPage;
        controller->show();
        settle();
        EXPECT_NE(controller->window(), nullptr);
        return *controller->window();
    }

    std::unique_ptr<OnboardingController> controller;
    std::vector<bool> reports;
};

TEST_F(OnboardingControllerTest, EveryEndCompletesOnboardingAndReportsOnce)
{
    struct Row {
        const char* name;
        std::function<void(OnboardingView&)> end;
        bool reported;
    };
    const Row rows[] = {
        {"Open Settings", [](OnboardingView& v) { v.primaryButton()->click(); }, true},
        {"Return on the last page", [](OnboardingView& v) { QTest::keyClick(&v, Qt::Key_Return); }, true},
        {"Done", [](OnboardingView& v) { v.doneButton()->click(); }, false},
        {"Escape", [](OnboardingView& v) { QTest::keyClick(&v, Qt::Key_Escape); }, false},
        {"Ctrl+period", [](OnboardingView& v) { QTest::keyClick(&v, Qt::Key_Period, Qt::ControlModifier); }, false},
        {"the close button", [](OnboardingView& v) { v.close(); }, false},
    };
    for (const Row& row : rows) {
        // The row before has set the flag, so it is cleared again; otherwise the check below would
        // pass without this row's end doing anything.
        writeSettings([](Settings& s) { s.onboardingCompleted = false; });
        reports.clear();
        // Position 9 is past the end and is clamped to the last page, the one where the primary
        // button and Return finish the tour instead of turning the page. The QPointer turns null
        // once the window is destroyed.
        QPointer<OnboardingView> window = &show(9);
        row.end(*window);
        settle();
        // Comparing with a one-element list checks the count as well as the value: a second report
        // would fail it too.
        EXPECT_EQ(reports, std::vector<bool>{row.reported}) << row.name;
        EXPECT_TRUE(model->settings().onboardingCompleted) << row.name;
        EXPECT_EQ(controller->window(), nullptr) << row.name;
        EXPECT_TRUE(window.isNull()) << row.name << ": the closed window is let go";
    }
}

TEST_F(OnboardingControllerTest, OnboardingIsWrittenOnceAndTheTitleFollowsIt)
{
    ASSERT_FALSE(model->settings().onboardingCompleted);
    EXPECT_EQ(show().windowTitle(), "Welcome to Panefit");
    model->completeOnboarding();
    settle();
    EXPECT_EQ(controller->window()->windowTitle(), "Welcome to Panefit") << "fixed while the window is open";
    // The flag was written by the model just above; dropping those events leaves only what closing
    // the window adds.
    forget();
    controller->window()->close();
    settle();
    EXPECT_TRUE(events("settings").empty()) << "already completed: nothing is written";
    EXPECT_EQ(reports, std::vector<bool>{false});

    // The title is chosen when a window is made, so this second window is the first to show that
    // onboarding is complete.
    EXPECT_EQ(show().windowTitle(), "Panefit Tour");
    QTest::keyClick(controller->window(), Qt::Key_Escape);
    EXPECT_TRUE(events("settings").empty());
    EXPECT_TRUE(settingsOnDisk().onboardingCompleted);
}

TEST_F(OnboardingControllerTest, TheFirstEndWritesTheFlag)
{
    show();
    forget();
    // There is no settle() after the key, so the flag must be written while the key press is
    // handled.
    QTest::keyClick(controller->window(), Qt::Key_Escape);
    EXPECT_EQ(events("settings"), Strings{"changed"});
    EXPECT_TRUE(settingsOnDisk().onboardingCompleted);
}

TEST_F(OnboardingControllerTest, ShowingAVisibleTourKeepsItsWindowAndPage)
{
    OnboardingView& first = show(0);
    first.next();
    first.next();
    // The tour now stands at index 2. A start page of 0 makes a wrongly replaced or rewound window
    // show up as index 0.
    controller->startPage = 0;
    controller->show();
    EXPECT_EQ(controller->window(), &first);
    EXPECT_EQ(first.index(), 2);

    first.showMinimized();
    settle();
    controller->show();
    EXPECT_EQ(controller->window(), &first) << "a minimized tour comes back as it was";
    EXPECT_FALSE(first.isMinimized());
    EXPECT_TRUE(reports.empty());

    // A new window starts at the start page again.
    first.close();
    settle();
    EXPECT_EQ(show(1).index(), 1);
}

TEST_F(OnboardingControllerTest, AHiddenWindowIsReportedClosedAndReplaced)
{
    QPointer<OnboardingView> first = &show(2);
    // Hiding goes round the close path, so nothing is reported yet. The next show() has to report
    // the old window as false, let it go and open another, again at start page 2.
    first->hide();
    controller->show();
    settle();
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->index(), 2);
}

TEST_F(OnboardingControllerTest, TheWindowHasAFixedSizeAndOnlyACloseButton)
{
    OnboardingView& window = show();
    EXPECT_EQ(window.size(), QSize(640, 540));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(OnboardingControllerTest, OnAScreenWithLessRoomTheWindowFitsAndItsPageScrolls)
{
    // 1920 x 1080 at twice the density, less a panel: 960 x 513 logical.
    const ui::WindowRoom room{{0, 27, 960, 513}, {4, 36, 4, 4}};
    // With its frame the usual window is 540 + 36 + 4 = 580 high, but the room has 513, so at most
    // 473 is left for the content. The width needs no cut: 640 + 8 is less than 960.
    ui::setOpeningRoomSource([room] { return room; });
    OnboardingView& window = show(2);
    // The source is shared by whatever opens a window, so it is put back before the checks, where
    // a failed ASSERT could leave the test early.
    ui::setOpeningRoomSource({});
    EXPECT_TRUE(room.available.contains(QRect(window.pos(), window.size().grownBy(room.frame))))
        << "title bar and all";
    EXPECT_EQ(window.size().width(), OnboardingView::width);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "still one size";

    // The footer keeps its place at the foot; the page above it scrolls to its end.
    ASSERT_EQ(window.page(), TourPage::shortcuts);
    // The button may sit inside other widgets, so its corner is mapped to the window before the
    // two rectangles are compared.
    const QRect primary(window.primaryButton()->mapTo(&window, QPoint()), window.primaryButton()->size());
    EXPECT_TRUE(window.rect().contains(primary));
    QScrollBar* bar = window.pageScroll()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QWidget* caps = window.findChild<QWidget*>("tour.shortcuts.caps.nextDisplay");
    ASSERT_NE(caps, nullptr);
    // Mapped after scrolling, so the position includes the scroll offset: the row must lie wholly
    // inside the viewport, not just touch it.
    const QRect lastRow(caps->mapTo(window.pageScroll()->viewport(), QPoint()), caps->size());
    EXPECT_TRUE(window.pageScroll()->viewport()->rect().contains(lastRow));
}

TEST_F(OnboardingControllerTest, WithoutAListenerOrAfterTheControllerTheTourStillEndsQuietly)
{
    // An empty std::function throws when called, so the controller has to test for a listener
    // before it reports.
    controller->onFinished = nullptr;
    show();
    QTest::keyClick(controller->window(), Qt::Key_Escape);
    EXPECT_TRUE(model->settings().onboardingCompleted);

    controller->onFinished = [this](bool b) { reports.push_back(b); };
    show();
    // The listener is set again and the window is still open here, so a report made during
    // destruction would land in the list.
    controller.reset();
    settle();
    EXPECT_TRUE(reports.empty()) << "a process that ends reports nothing";
}

} // namespace
} // namespace panefit::testing
