// The recorder's keyboard capture: it swallows keys before any shortcut, and every way of going
// elsewhere ends it once, on a later turn, even when the recorder is gone by then.

#include "platform/sim/virtual_time.h"
#include "ui/settings/key_capture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace panefit {
namespace {

// The window and its children are real Qt widgets, while the capture's delayed work runs on
// virtual time. A cancel is therefore counted only after the test turns the virtual clock's loop.
class KeyCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        auto* layout = new QVBoxLayout(window.get());
        recorder = new QPushButton("recorder", window.get());
        elsewhere = new QPushButton("elsewhere", window.get());
        layout->addWidget(recorder);
        layout->addWidget(elsewhere);
        // An ordinary window shortcut, there to show whether a key press gets past the capture.
        quit = new QAction(window.get());
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        window->addAction(quit);
        QObject::connect(quit, &QAction::triggered, [this] { ++quits; });

        capture = new KeyCapture(*recorder, time);
        // Keeps only the combination, since the event itself does not outlive its delivery.
        capture->onKey = [this](const QKeyEvent& e) { keys.push_back(e.keyCombination()); };
        capture->onCancel = [this] { ++cancels; };

        window->show();
        window->activateWindow();
        // Keyboard focus and window shortcuts need an active window, so nothing below would prove
        // anything without it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        recorder->setFocus();
    }

    // Declared before `window`, so it is destroyed after the widgets.
    sim::VirtualTime time;
    std::unique_ptr<QWidget> window;
    QPushButton* recorder = nullptr;
    QPushButton* elsewhere = nullptr;
    QAction* quit = nullptr;
    KeyCapture* capture = nullptr;
    std::vector<QKeyCombination> keys;
    int quits = 0;
    int cancels = 0;
};

TEST_F(KeyCaptureTest, CtrlQIsRecordedInsteadOfQuitting)
{
    capture->setActive(true);
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier); // Ctrl goes down first, then Q
    EXPECT_EQ(quits, 0);
    // The Ctrl press is reported as a key of its own in `keys[0]`, which puts the full combination
    // second.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], QKeyCombination(Qt::ControlModifier, Qt::Key_Q));

    // Without the capture the same keys quit: the test above proves something.
    capture->setActive(false);
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(KeyCaptureTest, KeysMeantForOtherWidgetsAreSwallowedToo)
{
    capture->setActive(true);
    capture->setActive(true); // installs nothing twice
    // Focus moves within the same window and the capture stays on. Space would normally press this
    // button, but it is recorded instead.
    elsewhere->setFocus();
    QTest::keyClick(elsewhere, Qt::Key_Space);
    EXPECT_EQ(keys.size(), 1u); // once, though the filter was asked for twice
}

TEST_F(KeyCaptureTest, APressOutsideCancelsOnceOnTheNextTurn)
{
    capture->setActive(true);
    QTest::mousePress(elsewhere, Qt::LeftButton);
    // The capture ends at once; only the report to `onCancel` waits for the next turn.
    EXPECT_FALSE(capture->isActive());
    EXPECT_EQ(cancels, 0); // the press is handled first
    QTest::mouseRelease(elsewhere, Qt::LeftButton);
    // A further press outside finds the capture already off and must not queue a second cancel.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    time.runUntilIdle();
    EXPECT_EQ(cancels, 1);
}

TEST_F(KeyCaptureTest, APressOnTheRecorderItselfDoesNotCancel)
{
    capture->setActive(true);
    QTest::mouseClick(recorder, Qt::LeftButton);
    time.runUntilIdle();
    EXPECT_TRUE(capture->isActive());
    EXPECT_EQ(cancels, 0);
}

TEST_F(KeyCaptureTest, EveryOtherWayElsewhereCancelsOnce)
{
    struct Way {
        const char* name;
        // Run twice in a row by the loop below, so a repeated event is covered too.
        std::function<void()> go;
    };
    QWidget other;
    const std::vector<Way> ways{
        {"another window takes focus",
         [&] {
             other.show();
             other.activateWindow();
             // A failed assertion here leaves only this lambda; the loop goes on.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"the application goes inactive", [] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }},
        {"the window closes", [&] { window->close(); }},
        {"the recorder is hidden", [&] { recorder->hide(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Undoes what the way before has done: the window may be closed and the recorder hidden.
        window->show();
        recorder->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        cancels = 0;
        capture->setActive(true);
        way.go();
        way.go();
        time.runUntilIdle();
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(capture->isActive());
        // Takes the second window away, so that the main one can become active again.
        other.hide();
    }
}

TEST_F(KeyCaptureTest, TheCancelRunsEvenWhenTheRecorderIsGone)
{
    capture->setActive(true);
    // Deleting the button also takes it out of its parent, so the window does not delete it again.
    // `recorder` must not be used after this.
    delete recorder; // its pane was replaced
    time.runUntilIdle();
    EXPECT_EQ(cancels, 1);

    // Idle, going away tells nobody.
    auto* idle = new QPushButton(window.get());
    // Never switched on, so deleting its button has nothing to cancel and the count stays at 1.
    auto* idleCapture = new KeyCapture(*idle, time);
    idleCapture->onCancel = [this] { ++cancels; };
    delete idle;
    time.runUntilIdle();
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace panefit
