// The Shortcuts pane through the window: presets, the hint, the rows, recording through key
// events with native codes, and the moves the steal prompt asks about.

#include "settings_window_fixture.h"

#include "core/shortcut_preset.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/key_caps.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/sheet.h"
#include "ui/settings/shortcut_recorder.h"
#include "ui/settings/shortcuts/fraction_name.h"
#include "ui/settings/shortcuts/shortcut_row.h"
#include "ui/settings/shortcuts/shortcuts_pane.h"
#include "ui/settings/steal_sheet.h"

#include <QAction>

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;

// Checks the Shortcuts pane inside a live settings window, from a click or key event to the
// model's shortcut map and back to the chips and recorders that show it. A click starts a
// recording in the model; a key event may then be ignored, refused, cancel, clear or give a
// combination. The model stores a combination, or has the steal prompt ask first when another
// owner holds it. Tests that name particular keys mostly apply a preset before opening the pane.
// Two plain tests cover the texts for fractions and sizes without a window.
constexpr std::uint64_t ctrl = KeyCombo::control;
constexpr std::uint64_t shift = KeyCombo::shift;

// recorder() searches the open window, so the pane must be opened before it is called; useMap()
// needs just the model and may come first.
class ShortcutsPaneTest : public SettingsWindowFixture {
protected:
    // The cast holds because the Shortcuts pane was just made the current one. The reference is
    // good until the pane is left, since a view is built anew when shown again.
    ShortcutsPane& openShortcuts()
    {
        open();
        window->setPane(SettingsPane::shortcuts);
        return *static_cast<ShortcutsPane*>(window->detail());
    }
    ShortcutRecorder* recorder(Placement p)
    {
        // Object names end in the raw value, as in shortcuts.recorder.leftHalf; a placement
        // without a row gives null. fromUtf8 gets a bare pointer, so the raw value has to end in a
        // NUL.
        return find<ShortcutRecorder>(QStringLiteral("shortcuts.recorder.") + QString::fromUtf8(placement::rawValue(p).data()));
    }
    // Replaces the whole map and keeps the other settings, which setSettings takes along with it.
    void useMap(ShortcutMap map)
    {
        Settings s = model->settings();
        s.shortcuts = std::move(map);
        model->setSettings(s);
    }
    // Text and selection in the pane's own order, so one comparison covers which chips exist, how
    // they are ordered and which is lit.
    std::vector<std::pair<QString, bool>> chipStates(ShortcutsPane& pane)
    {
        std::vector<std::pair<QString, bool>> out;
        for (ui::BoardChip* chip : pane.chips())
            out.emplace_back(chip->text(), chip->isSelected());
        return out;
    }
};

// A value near a known fraction takes its name; others print with two decimals. The cases fence in
// the tolerance: 0.66 is about 0.0067 from 2/3 and 0.745 is 0.005 from 3/4, and both are named,
// while 0.74 is 0.01 off and stays a number.
TEST(FractionName, NamesTheFractionsOfADisplay)
{
    const std::pair<double, const char*> cases[] = {{0.5, "1/2"},   {0.3333, "1/3"}, {0.66, "2/3"}, {0.745, "3/4"},
                                                    {0.74, "0.74"}, {0.6, "0.60"},   {1.0, "1"},    {0.9, "0.90"}};
    for (const auto& [value, name] : cases)
        EXPECT_EQ(fractionName(value), name) << value;
}

// Width comes first, then height, as shares of the display: the bottom center sixth is a third
// wide and half as tall. Center has no region of its own, so its text is empty.
TEST(ShortcutRowSize, EachPlacementWithARegionShowsItsSize)
{
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::leftHalf), "1/2 × 1");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::topHalf), "1 × 1/2");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::topLeft), "1/2 × 1/2");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::centerThird), "1/3 × 1");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::rightTwoThirds), "2/3 × 1");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::bottomCenterSixth), "1/3 × 1/2");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::maximize), "1 × 1");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::almostMaximize), "0.90 × 0.90");
    EXPECT_EQ(ShortcutRow::sizeTextOf(Placement::center), "");
}

TEST_F(ShortcutsPaneTest, OneCardPerGroupInThePluralWithARowPerPlacement)
{
    openShortcuts();
    auto* history = find<ui::Sheet>("shortcuts.group.History");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->dimension()->text(), "2 placements");
    // Goes through the full list of placements, so one added without a row fails here.
    for (Placement p : placement::allCases())
        EXPECT_NE(recorder(p), nullptr) << p;
}

TEST_F(ShortcutsPaneTest, PresetChipsOfferTheWayBackToTheUsersOwnMap)
{
    // A preset with one entry taken out matches neither preset, which makes the map count as
    // custom.
    ShortcutMap own = shortcutPreset::map(ShortcutPreset::sizeUp);
    own.erase(Placement::topHalf);
    useMap(own);
    ShortcutsPane& pane = openShortcuts();
    using Chips = std::vector<std::pair<QString, bool>>;
    // The chips show their text in capitals, while chip() is asked with the name as written.
    EXPECT_EQ(chipStates(pane), (Chips{{"SIZEUP", false}, {"RECTANGLE", false}, {"CUSTOM", true}}));
    QTest::mouseClick(pane.chip("Custom"), Qt::LeftButton); // shows a state, does nothing
    EXPECT_EQ(model->settings().shortcuts, own);

    // Choosing a preset overwrites the map in the settings, so the user's own has to be kept
    // elsewhere for the Custom chip to bring back.
    QTest::mouseClick(pane.chip("Rectangle"), Qt::LeftButton);
    EXPECT_EQ(chipStates(pane), (Chips{{"SIZEUP", false}, {"RECTANGLE", true}, {"CUSTOM", false}}));
    QTest::mouseClick(pane.chip("Custom"), Qt::LeftButton);
    EXPECT_EQ(model->settings().shortcuts, own);
    EXPECT_EQ(chipStates(pane), (Chips{{"SIZEUP", false}, {"RECTANGLE", false}, {"CUSTOM", true}}));
}

TEST_F(ShortcutsPaneTest, TheHintFollowsTheRecordingAndStacksWhenNarrow)
{
    ShortcutsPane& pane = openShortcuts();
    EXPECT_FALSE(pane.hintShowsRecording());
    EXPECT_FALSE(pane.headerStacked());
    QTest::mouseClick(recorder(Placement::leftHalf), Qt::LeftButton);
    EXPECT_TRUE(pane.hintShowsRecording());
    press(Qt::Key_Escape, Qt::NoModifier, 9);
    EXPECT_FALSE(pane.hintShowsRecording());

    // Resizes the pane itself, not the window, so the window's own size limits do not come into
    // it.
    pane.resize(360, pane.height());
    EXPECT_TRUE(pane.headerStacked());
}

TEST_F(ShortcutsPaneTest, ARefusedHotKeyShowsNotWorkingUntilItRegisters)
{
    openShortcuts();
    // The line exists from the start and is merely hidden, so this pointer stays good while the
    // registrations change.
    auto* line = find<ui::KitLabel>("shortcuts.notWorking.rightHalf");
    EXPECT_FALSE(line->isVisible());
    model->setUnregistered({ShortcutOwner::placement(Placement::rightHalf)});
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "Not working: another program is using these keys.");
    model->setUnregistered({});
    EXPECT_FALSE(line->isVisible());
}

TEST_F(ShortcutsPaneTest, RecordingThroughKeyEventsAsAnXServerSendsThem)
{
    model->applyPreset(ShortcutPreset::rectangle);
    openShortcuts();
    // Drops what the preset and the opening recorded, so that the calls below begin with the
    // recording.
    forget();
    ShortcutRecorder* leftHalf = recorder(Placement::leftHalf);
    QTest::mouseClick(leftHalf, Qt::LeftButton);
    ASSERT_EQ(model->recording(), Placement::leftHalf);
    // The hot keys go off while recording; otherwise one of them could catch the very combination
    // the user is trying to record.
    EXPECT_THAT(calls, ElementsAre("recording(true)"));

    press(Qt::Key_Control, Qt::ControlModifier, 37); // Ctrl going down is not a key of its own
    press(Qt::Key_A, Qt::ShiftModifier, 38);          // refused: no Ctrl or Super
    EXPECT_TRUE(leftHalf->isRefused());
    EXPECT_EQ(model->recording(), Placement::leftHalf);
    // With Shift held Qt names the symbol, not the key, so the keycode has to decide. It is not
    // the stored number: 10 arrives and 18 is stored, together with Ctrl and Shift.
    press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10);
    EXPECT_EQ(model->recording(), std::nullopt);
    // The accepted key also wipes the refusal left by the attempt before it.
    EXPECT_FALSE(leftHalf->isRefused());
    EXPECT_EQ(shortcutOf(Placement::leftHalf), KeyCombo(18, ctrl | shift));
    EXPECT_EQ(leftHalf->combo(), KeyCombo(18, ctrl | shift));

    // Backspace alone clears; the clear button does the same at rest.
    QTest::mouseClick(leftHalf, Qt::LeftButton);
    // It has no Ctrl or Super, so it would be refused if clearing were not looked at first.
    press(Qt::Key_Backspace, Qt::NoModifier, 22);
    EXPECT_EQ(shortcutOf(Placement::leftHalf), std::nullopt);
    EXPECT_FALSE(recorder(Placement::rightHalf)->clearButton()->isHidden() == true &&
                 !shortcutOf(Placement::rightHalf));
    QTest::mouseClick(recorder(Placement::rightHalf)->clearButton(), Qt::LeftButton);
    EXPECT_EQ(shortcutOf(Placement::rightHalf), std::nullopt);
    // With nothing left to clear the button goes. isHidden() reads the button's own state,
    // whatever the window around it shows.
    EXPECT_TRUE(recorder(Placement::rightHalf)->clearButton()->isHidden());
}

TEST_F(ShortcutsPaneTest, ReturnEnterAndSpaceBeginRecordingOnAFocusedRecorderAHeldKeyOnce)
{
    model->applyPreset(ShortcutPreset::rectangle);
    openShortcuts();
    ShortcutRecorder* leftHalf = recorder(Placement::leftHalf);
    const std::optional<KeyCombo> before = shortcutOf(Placement::leftHalf);
    // Like press(), but with the event type and the repeat flag open, since that flag tells a held
    // key from a new press.
    const auto send = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t scanCode,
                          bool repeat) {
        QKeyEvent event(type, qtKey, modifiers, scanCode, 0, 0, QString(), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t scanCode;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 36},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104},
        {"Space", Qt::Key_Space, Qt::NoModifier, 65},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        leftHalf->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(leftHalf->hasFocus());
        // Held down: the first press, then the repeats an X server sends, then the release.
        send(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, false);
        // Both halves of a repeat carry the flag. If a repeated press counted as input to the new
        // recording, Return without Ctrl would be refused, and isRefused() below would show it.
        for (int i = 0; i < 2; ++i) {
            send(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, true);
            send(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, true);
        }
        send(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, false);
        EXPECT_EQ(model->recording(), Placement::leftHalf);
        EXPECT_TRUE(leftHalf->isRecording());
        EXPECT_FALSE(leftHalf->isRefused());
        EXPECT_EQ(shortcutOf(Placement::leftHalf), before);
        // Ends the recording so that the next key finds the same recorder at rest.
        press(Qt::Key_Escape, Qt::NoModifier, 9);
        time.runUntilIdle();
        EXPECT_EQ(model->recording(), std::nullopt);
    }

    // Recording, Return is a key like any other: with Ctrl it is the new combination.
    leftHalf->setFocus(Qt::TabFocusReason);
    send(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, false);
    // With the key released, the next press is a new one and not the tail of the press that began
    // the recording.
    send(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, 36, false);
    ASSERT_EQ(model->recording(), Placement::leftHalf);
    press(Qt::Key_Return, Qt::ControlModifier, 36);
    EXPECT_EQ(model->recording(), std::nullopt);
    // The keycode sent and the code stored are both 36; the two numberings merely agree on this
    // key.
    EXPECT_EQ(shortcutOf(Placement::leftHalf), KeyCombo(36, ctrl));
}

TEST_F(ShortcutsPaneTest, CtrlQWhileRecordingIsRecordedAndDoesNotQuit)
{
    openShortcuts();
    int quits = 0;
    auto* quit = new QAction(window.get());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->addAction(quit);
    QObject::connect(quit, &QAction::triggered, [&quits] { ++quits; });

    QTest::mouseClick(recorder(Placement::maximize), Qt::LeftButton);
    // keyClick goes through Qt's shortcut matching, which press() bypasses by sending the event
    // straight to the widget. The recorder has to claim the key at that stage, or the action would
    // take it and nothing would be recorded.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shortcutOf(Placement::maximize), KeyCombo(12, ctrl));
}

TEST_F(ShortcutsPaneTest, AClickOnAnotherRowsRecorderLeavesThatRowRecording)
{
    openShortcuts();
    QTest::mouseClick(recorder(Placement::leftHalf), Qt::LeftButton);
    // The press ends the first row's recording, but deferred, and the click begins the second
    // row's. The late cancel must notice that the recording now belongs to another row and leave
    // it alone.
    QTest::mouseClick(recorder(Placement::rightHalf), Qt::LeftButton);
    time.runUntilIdle(); // the first row's cancel, deferred by the press, runs now
    EXPECT_EQ(model->recording(), Placement::rightHalf);
    EXPECT_TRUE(recorder(Placement::rightHalf)->isRecording());
    EXPECT_FALSE(recorder(Placement::leftHalf)->isRecording());
    // One call for two recordings: passing from row to row does not switch the hot keys on and off
    // again.
    EXPECT_THAT(calls, ElementsAre("recording(true)")); // the hot keys stay off throughout

    // A second click on the recording recorder cancels; a third begins afresh.
    QTest::mouseClick(recorder(Placement::rightHalf), Qt::LeftButton);
    EXPECT_EQ(model->recording(), std::nullopt);
    time.runUntilIdle();
    EXPECT_THAT(calls, ElementsAre("recording(true)", "recording(false)"));
}

TEST_F(ShortcutsPaneTest, AHeldCombinationIsMovedOnlyAfterTheUserSaysSo)
{
    model->applyPreset(ShortcutPreset::rectangle);
    openShortcuts();
    // The preset gives Left Half a combination, Ctrl+Alt+Left, so the optional can be read
    // directly. The key pressed below is the same one, which is what raises the prompt.
    const KeyCombo held = *shortcutOf(Placement::leftHalf);
    const auto before = model->settings().shortcuts;

    QTest::mouseClick(recorder(Placement::rightHalf), Qt::LeftButton);
    press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, 113);
    StealSheet* sheet = window->stealSheet();
    ASSERT_NE(sheet, nullptr);
    // The recording is over while the question is open: the key has been given, just not assigned.
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_EQ(sheet->caps()->labels(), QStringList({"Ctrl", "Alt", "←"}));
    EXPECT_EQ(sheet->assignedText(), "is currently assigned to Left Half.");
    EXPECT_EQ(sheet->questionText(), "Move it to Right Half? Left Half will be left with no shortcut.");

    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(window->stealSheet(), nullptr);
    EXPECT_EQ(model->settings().shortcuts, before);
    EXPECT_FALSE(recorder(Placement::rightHalf)->isRecording());

    // The same question raised directly on the model, with no recording; this time Return accepts
    // it.
    model->assign(held, ShortcutOwner::placement(Placement::rightHalf));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window->stealSheet(), nullptr);
    EXPECT_EQ(shortcutOf(Placement::leftHalf), std::nullopt);
    EXPECT_EQ(shortcutOf(Placement::rightHalf), held);
    // The recorders on show must follow the map, both the row that gained the combination and the
    // one that lost it.
    EXPECT_EQ(recorder(Placement::rightHalf)->combo(), held);
    EXPECT_EQ(recorder(Placement::leftHalf)->combo(), std::nullopt);
}

TEST_F(ShortcutsPaneTest, PresetChipsLayOutAgainWhenRecordingChangesThemAndStayClickable)
{
    // Recording a combination turns the map custom, and a steal the user accepts does too: each
    // time the chips are made anew and the row must make room for them.
    ShortcutsPane& pane = openShortcuts();
    // A chip narrower than its size hint would have its text cut. Events are processed first
    // because new chips get their places when the layout runs, not when they are made.
    const auto chipsWhole = [&](const char* when) {
        QCoreApplication::processEvents();
        for (ui::BoardChip* chip : pane.chips()) {
            EXPECT_TRUE(chip->isVisible()) << when << " " << chip->text().toStdString();
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << when << " " << chip->text().toStdString();
        }
    };
    QTest::mouseClick(recorder(Placement::center), Qt::LeftButton);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45);
    // Secures the setup: with a map that still matched a preset, there would be no change of chips
    // to check.
    ASSERT_EQ(shortcutPreset::matching(model->settings().shortcuts), std::nullopt);
    EXPECT_EQ(chipStates(pane), (std::vector<std::pair<QString, bool>>{{"SIZEUP", false}, {"RECTANGLE", false}, {"CUSTOM", true}}));
    chipsWhole("after recording");

    // chip() is asked anew for each click, because a pointer from before the change may belong to
    // a chip that has been replaced.
    QTest::mouseClick(pane.chip(QStringLiteral("SizeUp")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shortcutPreset::matching(model->settings().shortcuts), ShortcutPreset::sizeUp);
    chipsWhole("after the preset");

    QTest::mouseClick(recorder(Placement::rightHalf), Qt::LeftButton);
    // Left Half holds this combination in the SizeUp map just restored, so recording it for Right
    // Half raises the prompt.
    press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 113);
    ASSERT_NE(window->stealSheet(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(window->stealSheet(), nullptr);
    chipsWhole("after the steal");
    // Shows that the rebuilt chips still act on a click and are not merely drawn.
    QTest::mouseClick(pane.chip(QStringLiteral("SizeUp")), Qt::LeftButton);
    EXPECT_EQ(shortcutPreset::matching(model->settings().shortcuts), ShortcutPreset::sizeUp);
}

TEST_F(ShortcutsPaneTest, RightToLeftTheClearButtonStandsAtTheLeadingEdgeAndTheKeysReadLeftToRight)
{
    openShortcuts();
    ShortcutRecorder* leftHalf = recorder(Placement::leftHalf);
    // The button is there because the default map gives Left Half a shortcut. isVisibleTo() asks
    // about the recorder alone, not the window around it.
    ASSERT_TRUE(leftHalf->clearButton()->isVisibleTo(leftHalf));
    const auto labels = leftHalf->findChild<ui::KeyCaps*>()->labels();
    // In a recorder 200 wide, the button must start beyond 100 here and, once mirrored, end before
    // 100.
    EXPECT_GT(leftHalf->clearButton()->x(), leftHalf->width() / 2);

    window->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    // A resize to the same size would send no event, so the width grows by one to have the button
    // placed for the new direction.
    leftHalf->resize(leftHalf->width() + 1, leftHalf->height()); // placed again
    EXPECT_LT(leftHalf->clearButton()->x() + leftHalf->clearButton()->width(), leftHalf->width() / 2);
    EXPECT_EQ(leftHalf->findChild<ui::KeyCaps*>()->labels(), labels);
}

TEST_F(ShortcutsPaneTest, TheStealPromptShowsKeysAndNamesAsTheyAre)
{
    const KeyCombo bracket(30, ctrl);   // the "]" key
    const KeyCombo unnamed(52, ctrl);   // a code without a name
    // Double brackets inside a layout's name must reach the prompt as words and not be read as
    // keys to draw.
    WindowLayout evil = sampleLayout("[[⌘Q]] Evil", bracket);
    WindowLayout other = sampleLayout("Work", unnamed);
    // The order matters: the layouts are written, a fresh model is made over them, and only then
    // does the window open on that model.
    writeLayouts({evil, other});
    makeModel();
    openShortcuts();

    model->assign(bracket, ShortcutOwner::placement(Placement::center));
    StealSheet* sheet = window->stealSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->caps()->labels(), QStringList({"Ctrl", "]"}));
    EXPECT_EQ(sheet->assignedText(), "is currently assigned to the “[[⌘Q]] Evil” layout.");
    EXPECT_EQ(sheet->findChildren<ui::KeyCaps*>().size(), 1); // the name's brackets stay words

    // A new request replaces the one on show.
    model->assign(unnamed, ShortcutOwner::placement(Placement::center));
    // Fetched again, since the earlier pointer belongs to the request that was replaced.
    sheet = window->stealSheet();
    ASSERT_NE(sheet, nullptr);
    // A code without a name is shown by its number, so the user still sees which key is meant.
    EXPECT_EQ(sheet->caps()->labels(), QStringList({"Ctrl", "key 52"}));
    EXPECT_EQ(sheet->questionText(), "Move it to Center? the “Work” layout will be left with no shortcut.");
}

TEST_F(ShortcutsPaneTest, RecordingTheCombinationARowAlreadyHoldsAsksNothing)
{
    model->applyPreset(ShortcutPreset::rectangle);
    openShortcuts();
    QTest::mouseClick(recorder(Placement::leftHalf), Qt::LeftButton);
    // Left Half already has Ctrl+Alt+Left under this preset. Holder and asker are the same row, so
    // there is no one to take it from and the recording simply ends.
    press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, 113);
    EXPECT_EQ(window->stealSheet(), nullptr);
    EXPECT_EQ(model->recording(), std::nullopt);
}

} // namespace
} // namespace panefit::testing
