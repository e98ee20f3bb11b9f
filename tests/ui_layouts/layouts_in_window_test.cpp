// The Layouts pane as the settings window shows it: built anew each time its page comes on
// show, taking a request that waited while another page was shown.

#include "settings/settings_window_fixture.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/layout_name_box.h"
#include "ui/layouts/layouts_pane.h"
#include "ui/settings/shortcut_recorder.h"

#include <QLineEdit>

namespace panefit::testing {
namespace {

class LayoutsPageTest : public SettingsWindowFixture {};

TEST_F(LayoutsPageTest, TheLayoutsPageShowsThePaneWithTheRequestedLayout)
{
    const WindowLayout home = model->newLayout();
    const WindowLayout work = model->newLayout();
    SettingsWindow& w = open();
    w.setPane(SettingsPane::shortcuts);
    model->setPendingLayout(work.id); // waits: no Layouts pane is on show
    QCoreApplication::processEvents();
    EXPECT_EQ(model->pendingLayout(), work.id);

    w.setPane(SettingsPane::layouts);
    auto* pane = find<ui::LayoutsPane>(QStringLiteral("layoutsPane.root"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->state().selection(), work.id);
    EXPECT_EQ(model->pendingLayout(), std::nullopt);

    // Another visit starts a fresh pane on the first layout.
    w.setPane(SettingsPane::general);
    w.setPane(SettingsPane::layouts);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the pane shown before
    pane = find<ui::LayoutsPane>(QStringLiteral("layoutsPane.root"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->state().selection(), home.id);
}

TEST_F(LayoutsPageTest, LeavingThePageWhileRecordingTheLayoutsShortcutEndsTheRecording)
{
    model->newLayout();
    SettingsWindow& w = open();
    w.setPane(SettingsPane::layouts);
    auto* recorder = find<ShortcutRecorder>(QStringLiteral("layoutEditor.recorder"));
    ASSERT_NE(recorder, nullptr);
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_TRUE(model->recordingLayout().has_value());

    w.setPane(SettingsPane::shortcuts);
    QCoreApplication::processEvents();
    time.runUntilIdle();
    EXPECT_EQ(model->recordingLayout(), std::nullopt);
}

} // namespace
} // namespace panefit::testing
