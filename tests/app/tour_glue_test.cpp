// The shell and the welcome tour: shown at first start and on request through one controller,
// and what each end of the tour leads to.

#include "shell_fixture.h"

#include "ui/kit/board_button.h"
#include "ui/tour/onboarding_controller.h"
#include "ui/tour/onboarding_view.h"

#include <QApplication>
#include <QKeyEvent>

namespace panefit::testing {
namespace {

class TourGlueTest : public ShellFixture {
protected:
    // Null both before there is a controller and after its window has closed; the controller
    // itself outlives the window.
    OnboardingView* tour() const
    {
        return delegate->onboarding() ? delegate->onboarding()->window() : nullptr;
    }
    // processEvents() alone does not carry out deleteLater() requests made outside a running event
    // loop. They are sent explicitly, so that tour() is null once a closed tour has been deleted.
    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(TourGlueTest, FirstStartShowsTheTourAndOpenSettingsEndsIt)
{
    standardDesk();
    launch();
    settle();
    ASSERT_NE(tour(), nullptr);
    EXPECT_TRUE(tour()->isVisible());
    EXPECT_EQ(tour()->windowTitle(), "Welcome to Panefit");

    // Goes straight to the last page, whose primary button ends the tour and opens the settings.
    tour()->goTo(static_cast<int>(tour()->pages().size()) - 1);
    tour()->primaryButton()->click();
    settle();
    EXPECT_EQ(tour(), nullptr);
    EXPECT_TRUE(appModel().settings().onboardingCompleted);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    EXPECT_FALSE(delegate->isTrustPollRunning());
}

TEST_F(TourGlueTest, ClosingTheTourWithoutThePermissionAsksForItAndWatches)
{
    addLaptop();
    desktop.setTrusted(false);
    launch();
    settle();
    ASSERT_NE(tour(), nullptr);
    // Taken as a baseline, so that only the request caused by closing counts, whatever was asked
    // during the start.
    const int asked = desktop.trustRequestCount();
    tour()->close();
    settle();
    EXPECT_EQ(desktop.trustRequestCount(), asked + 1);
    EXPECT_TRUE(delegate->isTrustPollRunning());
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
}

TEST_F(TourGlueTest, AReplayReusesTheControllerAtTheStartPage)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    EXPECT_EQ(delegate->onboarding(), nullptr);
    // Set before the replay, which opens at this page: 9 leads to the layouts page.
    delegate->setTourStartPage(9);
    appModel().replayTour();
    settle();
    OnboardingController* controller = delegate->onboarding();
    ASSERT_NE(tour(), nullptr);
    EXPECT_EQ(tour()->windowTitle(), "Panefit Tour");
    EXPECT_EQ(tour()->page(), TourPage::layouts);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tour(), &escape);
    settle();
    EXPECT_EQ(tour(), nullptr);
    appModel().replayTour();
    // The controller is the same object as before Escape, while its window was deleted and has
    // been made anew.
    EXPECT_EQ(delegate->onboarding(), controller);
    EXPECT_NE(tour(), nullptr);
}

} // namespace
} // namespace panefit::testing
