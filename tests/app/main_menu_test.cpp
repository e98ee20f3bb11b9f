// The application's main menu: its structure, its commands, and that it exists only while
// Panefit shows in the taskbar.

#include "app/menu_snapshot.h"
#include "shell_fixture.h"
#include "ui/layouts/display_card.h"
#include "ui/layouts/display_picture.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/undo_buttons.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;

// Starts the app on the fixture's desktop and inspects the menu bar that lives in the settings
// window. Each test calls launchShown() first, since the bar depends on the showInDock setting and
// the helpers dereference it. Structure is compared as text through snapshot(), while commands are
// checked by triggering the QActions or sending keys and then reading appModel(). Model changes
// reach the widgets through queued work, so tests run time.runUntilIdle() between a change and a
// check of the menus or the page.
class MainMenuTest : public ShellFixture {
protected:
    // Writes the settings before launch() so that the app starts with the wanted showInDock value
    // instead of switching to it later. The settings window is opened because the menu bar is one
    // of its children.
    void launchShown(bool shown)
    {
        standardDesk();
        Settings s = finishedOnboarding();
        s.showInDock = shown;
        writeSettings(s);
        launch();
        delegate->openSettings();
        time.runUntilIdle();
    }
    // Passes no MenuRows to snapshot(), so each line is built from the QAction's own text, icon
    // and shortcut. An unknown title gives an empty list, which fails any ElementsAre comparison
    // here.
    std::vector<std::string> menuNamed(const QString& title)
    {
        for (QAction* a : delegate->mainMenuBar()->actions())
            if (a->text() == title)
                return snapshot(*a->menu(), nullptr);
        return {};
    }
    // Looks the item up again at each call and matches its text exactly, so no QAction pointer is
    // kept across changes to the menu.
    QAction* editAction(const QString& text)
    {
        for (QAction* a : delegate->mainMenuBar()->actions())
            if (a->text() == "Edit")
                for (QAction* item : a->menu()->actions())
                    if (item->text() == text)
                        return item;
        return nullptr;
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (QAction* a : delegate->mainMenuBar()->actions())
            out.push_back(a->text().toStdString());
        return out;
    }
};

TEST_F(MainMenuTest, StructureWithTheLinuxChoices)
{
    launchShown(true);
    QMenuBar* bar = delegate->mainMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->window(), delegate->settingsWindow());
    EXPECT_THAT(titles(), ElementsAre("Panefit", "Edit", "Placements", "Layouts", "Window", "Help"));
    // No Services, Hide or Show All: they mean nothing here.
    EXPECT_THAT(menuNamed("Panefit"), ElementsAre("About Panefit", "---", "Settings… {Ctrl+,}", "---",
                                                  "Quit Panefit {Ctrl+Q}"));
    EXPECT_THAT(menuNamed("Edit"), ElementsAre("Undo {Ctrl+Z}", "Redo {Ctrl+Shift+Z}", "---", "Cut {Ctrl+X}",
                                               "Copy {Ctrl+C}", "Paste {Ctrl+V}", "Delete", "Select All {Ctrl+A}"));
    EXPECT_THAT(menuNamed("Placements"),
                ElementsAre("Halves <icon> >", "  Left Half <icon>", "  Right Half <icon>", "  Top Half <icon>", "  Bottom Half <icon>", "Quarters <icon> >",
                            "  Top Left Quarter <icon>", "  Top Right Quarter <icon>", "  Bottom Left Quarter <icon>",
                            "  Bottom Right Quarter <icon>", "Thirds <icon> >", "  Left Third <icon>", "  Center Third <icon>", "  Right Third <icon>",
                            "  Left Two Thirds <icon>", "  Right Two Thirds <icon>", "Sixths <icon> >", "  Top Left Sixth <icon>",
                            "  Top Center Sixth <icon>", "  Top Right Sixth <icon>", "  Bottom Left Sixth <icon>", "  Bottom Center Sixth <icon>",
                            "  Bottom Right Sixth <icon>", "Screen <icon> >", "  Maximize <icon>", "  Almost Maximize <icon>", "  Center <icon>", "  ---",
                            "  Larger <icon>", "  Smaller <icon>", "Displays <icon> >", "  Next Display <icon>", "  Previous Display <icon>", "---",
                            "Snap Back <icon>", "Original Orientation <icon>"));
    EXPECT_THAT(menuNamed("Layouts"), ElementsAre("Capture Current Windows <icon>"));
    // A window's own menu as Linux desktops word it; no Zoom or Bring All to Front.
    EXPECT_THAT(menuNamed("Window"), ElementsAre("Minimize", "Maximize", "---", "Close Window {Ctrl+W}"));
    // The menu is found by its object name because the test needs the QMenu itself, to emit its
    // signal.
    QMenu* window = bar->findChild<QMenu*>(QStringLiteral("mainMenu.window"));
    ASSERT_NE(window, nullptr);
    delegate->settingsWindow()->showMaximized();
    // The second entry gets its wording when the menu is about to show. Emitting the signal by
    // hand refreshes it without opening a popup, which would need a real window system.
    emit window->aboutToShow();
    EXPECT_EQ(window->actions().at(1)->text(), "Restore");
    delegate->settingsWindow()->showNormal();
    emit window->aboutToShow();
    EXPECT_EQ(window->actions().at(1)->text(), "Maximize");
    EXPECT_THAT(menuNamed("Help"), ElementsAre("Panefit Tour", "Panefit Help {Ctrl+?}"));
}

TEST_F(MainMenuTest, ExistsOnlyWhileShownInTheTaskbar)
{
    launchShown(false);
    EXPECT_EQ(delegate->mainMenuBar(), nullptr);
    EXPECT_EQ(delegate->settingsWindow()->findChild<QMenuBar*>(), nullptr);

    Settings s = appModel().settings();
    s.showInDock = true;
    // The bar has to appear from the settings change alone, without a new launch.
    appModel().setSettings(s);
    ASSERT_NE(delegate->mainMenuBar(), nullptr);
    EXPECT_EQ(delegate->mainMenuBar()->window(), delegate->settingsWindow());

    s.showInDock = false;
    appModel().setSettings(s);
    time.runUntilIdle();
    // A widget released with deleteLater() remains a child of its window until its DeferredDelete
    // event is delivered, and findChild() would still find it. Delivering those events explicitly
    // makes the last check independent of the event loop level.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate->mainMenuBar(), nullptr);
    EXPECT_EQ(delegate->settingsWindow()->findChild<QMenuBar*>(), nullptr);
}

TEST_F(MainMenuTest, LayoutsFollowTheModelAndTheirCommandsCarryTheirPayload)
{
    launchShown(true);
    WindowLayout layout = appModel().newLayout(); // on the connected display
    layout.name = "Focus";
    appModel().update(layout, std::nullopt);
    time.runUntilIdle();
    // The separator stands between the layouts and the capture command. With no layouts the menu
    // holds the capture command alone, as the structure test shows.
    EXPECT_THAT(menuNamed("Layouts"), ElementsAre("Focus <icon>", "---", "Capture Current Windows <icon>"));

    QAction* placement = nullptr;
    for (QAction* a : delegate->mainMenuBar()->actions())
        if (a->text() == "Placements")
            placement = a->menu()->actions().back();
    ASSERT_NE(placement, nullptr);
    // The last item of Placements is "Original Orientation", and its data is the identifier
    // "original", not the text on show.
    EXPECT_EQ(placement->data().toString(), "original");
    EXPECT_FALSE(placement->icon().isNull());
}

TEST_F(MainMenuTest, UndoGoesToAFocusedFieldBeforeTheLayoutHistory)
{
    launchShown(true);
    appModel().newLayout();
    ASSERT_EQ(appModel().layouts().size(), 1u);
    QAction* undo = nullptr;
    for (QAction* a : delegate->mainMenuBar()->actions())
        if (a->text() == "Edit")
            undo = a->menu()->actions().front();
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    EXPECT_EQ(appModel().layouts().size(), 0u);
    // Redo brings the layout back so that the history again has a step to take. Otherwise the
    // final count of 1 could not show that the field took the undo.
    appModel().redo();

    auto* field = new QLineEdit(delegate->settingsWindow());
    field->setText("Desk");
    // setText() clears a QLineEdit's undo history and insert() adds a step to it. One undo
    // therefore removes " two" and leaves "Desk".
    field->insert(" two");
    field->show();
    QApplication::setActiveWindow(delegate->settingsWindow());
    field->setFocus();
    // Some platforms give a test window no focus. The undo would then go to the layout history, so
    // the rest is skipped.
    if (QApplication::focusWidget() != field)
        GTEST_SKIP() << "no focus on this platform";
    undo->trigger();
    EXPECT_EQ(field->text(), "Desk");
    EXPECT_EQ(appModel().layouts().size(), 1u);
}

TEST_F(MainMenuTest, CtrlZAndCtrlShiftZUndoAndRedoOnTheLayoutsPageWithTheMenuBarShown)
{
    // The Edit menu and the page's undo buttons would both hold the keys in one window; Qt then
    // finds them ambiguous and fires neither. (Without the menu bar the buttons hold them.)
    launchShown(true);
    const WindowLayout layout = appModel().newLayout();
    appModel().setPendingPane("layouts");
    delegate->openSettings();
    time.runUntilIdle();
    QWidget* window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    // Shortcuts with window context fire only in the active window, so the window is activated
    // before any key is sent.
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    appModel().duplicate(layout.id);
    time.runUntilIdle();
    ASSERT_EQ(appModel().layouts().size(), 2u);
    // The page's buttons could undo too: both would hold the keys.
    auto* buttons = window->findChild<ui::UndoButtons*>();
    ASSERT_NE(buttons, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(buttons->isVisible());
    ASSERT_TRUE(buttons->undoButton()->isEnabled());

    // The count tells the outcomes apart: one undo takes back the duplicate and goes from 2 to 1,
    // an ambiguous shortcut leaves 2, and two undos would leave 0.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    time.runUntilIdle();
    EXPECT_EQ(appModel().layouts().size(), 1u);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    time.runUntilIdle();
    EXPECT_EQ(appModel().layouts().size(), 2u);
}

TEST_F(MainMenuTest, UndoAndRedoWhileAnEdgeIsDraggedWaitAndTheDragStaysOneStep)
{
    launchShown(true);
    WindowLayout layout = appModel().newLayout();
    // Two panes of width 0.5 side by side share an edge at the middle of the picture, which is the
    // edge the drag takes hold of.
    layout.panes = {Pane::fresh(0, UnitRect{0, 0, 0.5, 1}, ids()), Pane::fresh(0, UnitRect{0.5, 0, 0.5, 1}, ids())};
    appModel().update(layout, "Split Pane");
    appModel().setPendingPane("layouts");
    delegate->openSettings();
    time.runUntilIdle();
    QCoreApplication::processEvents();
    auto* editor = delegate->settingsWindow()->findChild<ui::LayoutEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->displayCards().size(), 1u);
    ui::DisplayPicture* picture = editor->displayCards()[0]->picture();
    const QRectF pic = picture->pictureRect();
    // Above 100 pixels, one pixel is less than 0.01 of the width, so rounding to a pixel stays
    // within the tolerance used below.
    ASSERT_GT(pic.width(), 100);
    // Only x varies, y stays at the picture's middle. The buttons argument is the state after the
    // event, hence NoButton for the release.
    const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF at(x, pic.center().y());
        QMouseEvent event(type, at, picture->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(picture, &event);
    };
    // Reads the first pane's width from the model at each call, because the local layout is a copy
    // that the drag does not change.
    const auto edge = [&] { return appModel().layout(layout.id)->panes[0].rect.w; };
    const double start = pic.center().x();
    const double quarter = pic.width() / 4;

    // Press on the edge, move; Undo and Redo from the menu with the button still held; move on.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + quarter / 2, Qt::LeftButton);
    ASSERT_EQ(appModel().undoTitle(), "Drag Edge");
    editAction("Undo")->trigger();
    EXPECT_EQ(appModel().undoTitle(), "Drag Edge");
    // The move covers half of a quarter, an eighth of the picture: 0.5 + 0.125 = 0.625. Had Undo
    // gone through during the drag, the width would be back at 0.5.
    EXPECT_NEAR(edge(), 0.625, 0.01);
    editAction("Redo")->trigger();
    // The drag goes on from where it began, not from the last move: a full quarter gives 0.5 +
    // 0.25 = 0.75.
    send(QEvent::MouseMove, start + quarter, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + quarter, Qt::NoButton);
    EXPECT_NEAR(edge(), 0.75, 0.01);

    // Released, the whole drag is the one step Undo takes back, and Redo brings it again.
    editAction("Undo")->trigger();
    // Undo restores the stored value, so this is compared without the pixel tolerance.
    EXPECT_DOUBLE_EQ(edge(), 0.5);
    EXPECT_EQ(appModel().undoTitle(), "Split Pane");
    editAction("Redo")->trigger();
    EXPECT_NEAR(edge(), 0.75, 0.01);
}

} // namespace
} // namespace panefit::testing
