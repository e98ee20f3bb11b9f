// The page guide over the window: what it says for each pane and where its links lead.

#include "settings_window_fixture.h"

#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/settings/page_guide.h"

#include <gtest/gtest.h>

namespace panefit::testing {
namespace {

// Drives the settings window with mouse and key events and checks the guide its help button opens
// over a pane. Most tests go through guideOn, which returns a reference to the guide the window
// holds; the keyboard test opens it with Return instead. titles copies the link texts in the
// guide's order. Each test then reads the guide, follows a link or dismisses it, and those that
// leave it check which pane remains.
class PageGuideTest : public SettingsWindowFixture {
protected:
    PageGuide& guideOn(SettingsPane pane)
    {
        // Opens the window on the first call and reuses it afterwards, so one test can visit
        // several panes.
        if (!window)
            open();
        window->setPane(pane);
        QTest::mouseClick(find<QAbstractButton>("settings.folio.help"), Qt::LeftButton);
        EXPECT_TRUE(window->isShowingHelp());
        return *window->pageGuide();
    }
    static QStringList titles(const PageGuide& guide)
    {
        QStringList out;
        for (const ui::BoardLink* link : guide.links())
            out << link->text();
        return out;
    }
};

TEST_F(PageGuideTest, ShortcutsLinksToLayoutsAndTheLinkSwitchesThePane)
{
    PageGuide& guide = guideOn(SettingsPane::shortcuts);
    EXPECT_EQ(guide.findChild<ui::KitLabel*>("guide.title")->text(), "Shortcuts");
    EXPECT_EQ(guide.findChild<ui::KitLabel*>("guide.subtitle")->text(),
              "Choose a preset or record a shortcut for each placement.");
    EXPECT_EQ(guide.instructionTexts().size(), 3);
    EXPECT_EQ(titles(guide), QStringList({"Layouts"}));

    QTest::mouseClick(guide.links().front(), Qt::LeftButton);
    EXPECT_EQ(window->pane(), SettingsPane::layouts);
    EXPECT_FALSE(window->isShowingHelp());
}

TEST_F(PageGuideTest, EachPaneHasItsOwnLinksInOrder)
{
    EXPECT_EQ(titles(guideOn(SettingsPane::layouts)), QStringList({"Shortcuts", "Redoza Red"}));
    // The layouts guide is still open here, so this call also covers changing pane and asking for
    // help again.
    PageGuide& about = guideOn(SettingsPane::about);
    EXPECT_EQ(about.instructionTexts().size(), 2);
    EXPECT_EQ(titles(about), QStringList({"General"}));
    EXPECT_TRUE(about.instructionTexts().join(' ').contains("Show in Files"));
}

TEST_F(PageGuideTest, EscapeAndDoneCloseWithoutNavigating)
{
    guideOn(SettingsPane::tremorLog);
    // The key goes to whatever holds focus, so focus must sit where Escape closes the guide but
    // not the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isShowingHelp());
    EXPECT_EQ(window->pane(), SettingsPane::tremorLog);
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(guideOn(SettingsPane::tremorLog).doneButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isShowingHelp());
    EXPECT_EQ(window->pane(), SettingsPane::tremorLog);
}

TEST_F(PageGuideTest, TheHelpLinkAndTheGuidesLinksAnswerReturn)
{
    open();
    window->setPane(SettingsPane::shortcuts);
    auto* help = find<QAbstractButton>("settings.folio.help");
    help->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(help->hasFocus());
    QTest::keyClick(help, Qt::Key_Return);
    // Stops here if Return failed, because the next line uses the guide and its first link.
    ASSERT_TRUE(window->isShowingHelp());

    ui::BoardLink* link = window->pageGuide()->links().front();
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(window->pane(), SettingsPane::layouts);
    EXPECT_FALSE(window->isShowingHelp());
}

} // namespace
} // namespace panefit::testing
