// The tray menu as the user finds it, on the simulated desktop: its rows for every state, the
// attention dot, the shortcuts of its rows while it is open, and choices that refill it.

#include "app/menu_snapshot.h"
#include "shell_fixture.h"
#include "support/contrast.h"
#include "ui/kit/scheme.h"
#include "ui/settings/settings_window.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include "app/tray_icon.h"
#include <QTest>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Everything below the header that does not depend on layouts, with the SizeUp shortcuts.
const std::vector<std::string> kPlacementRows = {
    "Halves <rectangle.lefthalf.filled> >",
    "  Left Half <image> [Ctrl Alt Super ←] {Meta+Ctrl+Alt+Left}",
    "  Right Half <image> [Ctrl Alt Super →] {Meta+Ctrl+Alt+Right}",
    "  Top Half <image> [Ctrl Alt Super ↑] {Meta+Ctrl+Alt+Up}",
    "  Bottom Half <image> [Ctrl Alt Super ↓] {Meta+Ctrl+Alt+Down}",
    "Quarters <square.grid.2x2> >",
    "  Top Left Quarter <image> [Ctrl Alt Shift ←] {Ctrl+Alt+Shift+Left}",
    "  Top Right Quarter <image> [Ctrl Alt Shift ↑] {Ctrl+Alt+Shift+Up}",
    "  Bottom Left Quarter <image> [Ctrl Alt Shift ↓] {Ctrl+Alt+Shift+Down}",
    "  Bottom Right Quarter <image> [Ctrl Alt Shift →] {Ctrl+Alt+Shift+Right}",
    "Thirds <rectangle.split.3x1> >",
    "  Left Third <image> [Ctrl Alt D] {Ctrl+Alt+D}",
    "  Center Third <image> [Ctrl Alt F] {Ctrl+Alt+F}",
    "  Right Third <image> [Ctrl Alt G] {Ctrl+Alt+G}",
    "  Left Two Thirds <image> [Ctrl Alt E] {Ctrl+Alt+E}",
    "  Right Two Thirds <image> [Ctrl Alt T] {Ctrl+Alt+T}",
    "Sixths <square.grid.3x2> >",
    "  Top Left Sixth <image>",
    "  Top Center Sixth <image>",
    "  Top Right Sixth <image>",
    "  Bottom Left Sixth <image>",
    "  Bottom Center Sixth <image>",
    "  Bottom Right Sixth <image>",
    "Screen <macwindow> >",
    "  Maximize <image> [Ctrl Alt Super M] {Meta+Ctrl+Alt+M}",
    "  Almost Maximize <image>",
    "  Center <image> [Ctrl Alt Super C] {Meta+Ctrl+Alt+C}",
    "  ---",
    "  Larger <image> [Ctrl Alt =] {Ctrl+Alt+=}",
    "  Smaller <image> [Ctrl Alt -] {Ctrl+Alt+-}",
    "Displays <display.2> >",
    "  Next Display <image> [Ctrl Alt →] {Ctrl+Alt+Right}",
    "  Previous Display <image> [Ctrl Alt ←] {Ctrl+Alt+Left}",
    "Snap Back <image> [Ctrl Alt Super /] {Meta+Ctrl+Alt+/}",
    "Original Orientation <image> [Ctrl Alt Super O] {Meta+Ctrl+Alt+O}",
    "---",
    "Panefit Tour <sparkles>",
    "Redoza Red <waveform.path.ecg>",
    "Panefit Website <globe>",
    "---",
    "Quit Panefit <power> [Ctrl Q] {Ctrl+Q}",
};

// Takes the head by value and grows that copy, so kPlacementRows is only read and every test
// starts from the same list.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Reads the real menu as lines of text. In a line, two leading spaces mark a row inside a submenu,
// "! " an attention row, "<…>" the icon, "[…]" the shortcut as shown, "{…}" the same shortcut as a
// key sequence and a closing ">" a row that opens a submenu.
class StatusMenuTest : public ShellFixture {
protected:
    // The menu after every waiting refill.
    std::vector<std::string> menu()
    {
        // Refills wait on the simulated clock. Without this run the snapshot could still hold the
        // rows from before the last change to the model.
        time.runUntilIdle();
        return snapshot(*delegate->statusMenu(), delegate->menuRows());
    }
    // The rows above the placements: everything down to "Settings…" and the layouts.
    std::vector<std::string> head()
    {
        // Cuts the list at the first placement row, "Halves …". If that row is absent, find()
        // returns end() and the whole menu comes back, so a failing matcher prints all of it.
        std::vector<std::string> all = menu();
        const auto end = std::find(all.begin(), all.end(), kPlacementRows.front());
        return {all.begin(), end};
    }
    void launchStandard(Settings settings = finishedOnboarding())
    {
        // Displays and settings are in place before the start. The finished onboarding matters:
        // with no settings written, the first start shows the welcome tour.
        standardDesk();
        writeSettings(settings);
        launch();
    }
    // Opens the menu as a click on the tray icon does.
    QMenu& open()
    {
        // The same QMenu object serves every opening, so a test may keep this reference across
        // refills. The clock is not run here: whatever is still waiting stays waiting until the
        // test advances it.
        QMenu& m = *delegate->statusMenu();
        emit delegate->statusItem()->activated();
        EXPECT_TRUE(m.isVisible());
        return m;
    }
    // Searches depth first: a row's own title is compared before the rows of its submenu, and the
    // first match wins. Returns null when nothing matches. A refill may replace the actions, so
    // look a row up again after one instead of keeping the pointer.
    QAction* rowTitled(const QMenu& m, const QString& title)
    {
        for (QAction* a : m.actions()) {
            // Compares the title kept by the menu rows, not QAction::text(), where "&" is doubled:
            // "Writing & Mail" would not equal "Writing && Mail".
            if (delegate->menuRows()->title(a) == title)
                return a;
            if (a->menu())
                if (QAction* inner = rowTitled(*a->menu(), title))
                    return inner;
        }
        return nullptr;
    }
    // Each layout gets a fresh id, so two with the same name stay distinct. Leaving out the
    // shortcut gives a row without "[…]" and "{…}".
    WindowLayout layoutFor(std::string name, std::vector<DisplayKey> displays, std::optional<KeyCombo> shortcut = {})
    {
        WindowLayout l;
        l.id = nextID();
        l.name = std::move(name);
        l.displays = std::move(displays);
        l.shortcut = shortcut;
        return l;
    }
};

TEST_F(StatusMenuTest, DefaultMapWithoutLayouts)
{
    launchStandard();
    // Compares the complete menu, so an additional, missing or moved row anywhere fails here. The
    // other tests look only at the head.
    EXPECT_THAT(menu(), ElementsAreArray(joined({"[header]", "---", "About Panefit <info.circle> (v1.4.2)", "---",
                                                 "Settings… <gearshape> [Ctrl ,] {Ctrl+,}",
                                                 "Capture Current Windows <camera.viewfinder>"},
                                                kPlacementRows)));
    EXPECT_FALSE(delegate->statusAttention());
}

TEST_F(StatusMenuTest, LayoutsMoveCaptureIntoTheirSubmenuAndShowWhetherTheirDisplaysAreHere)
{
    launchStandard();
    // Taken from the live displays, so the first layout matches whatever desk the fixture set up.
    // The second names a 1920 × 1080 monitor that is not connected, which gives its row the
    // warning icon.
    const std::vector<DisplayKey> here = screens::signature(services().displays);
    appModel().setLayouts({layoutFor("Writing & Mail", here, KeyCombo(18, KeyCombo::control | KeyCombo::option)),
                           layoutFor("Desk", {{"DELL U2720Q", 1920, 1080}})});
    // Key code 18 with control and option reads back as "Ctrl Alt 1". Capture has left the top
    // level and stands below a separator at the end of the submenu.
    EXPECT_THAT(head(), ElementsAre("[header]", "---", "About Panefit <info.circle> (v1.4.2)", "---",
                                    "Settings… <gearshape> [Ctrl ,] {Ctrl+,}", "Layouts <rectangle.split.3x1> >",
                                    "  Writing & Mail <display> [Ctrl Alt 1] {Ctrl+Alt+1}",
                                    "  Desk <display.trianglebadge.exclamationmark>", "  ---",
                                    "  Capture Current Windows <camera.viewfinder>"));
    // "&" stays text: it is no keyboard mnemonic.
    EXPECT_EQ(rowTitled(*delegate->statusMenu(), "Writing & Mail")->text(), "Writing && Mail");

    // The monitor arrives while the menu is closed: the next opening shows the layout at home.
    addMonitor({1440, 0});
    // The signature is read after addMonitor(), so it includes the new monitor. Read before it,
    // the layout would describe the old desk and not the present one.
    appModel().setLayouts({layoutFor("Desk", screens::signature(services().displays))});
    time.runUntilIdle();
    open();
    EXPECT_THAT(head(), ::testing::Contains("  Desk <display>"));
}

TEST_F(StatusMenuTest, AttentionRowsComeFirstInOrangeAndPutTheDotOnTheIcon)
{
    // Started in the other order: the rows follow the table of known window managers.
    desktop.addApplication({.bundleID = "com.crowdcafe.windowmagnet", .name = "Magnet"});
    // Rectangle is added after Magnet, yet its row is expected first. Adding them in the table's
    // order would let a menu that merely follows the start order pass.
    desktop.addApplication({.bundleID = "com.knollsoft.Rectangle", .name = "Rectangle"});
    addLaptop();
    desktop.setTrusted(false);
    writeSettings(finishedOnboarding());
    launch();
    appModel().setUnregistered({ShortcutOwner::placement(Placement::leftHalf),
                                ShortcutOwner::placement(Placement::rightHalf),
                                ShortcutOwner::placement(Placement::maximize)});
    // Asks for a refill, which head() then carries out by running the clock. The expected order is
    // permission, shortcuts, other window managers, and one separator closes the group.
    delegate->rebuildMenu();
    EXPECT_THAT(head(), ElementsAre("! Control of Other Windows Is Off: Open Settings <hand.raised>",
                                    "! 3 Shortcuts Are Not Working… <keyboard>",
                                    "! Rectangle Is Also Running: Quit It <exclamationmark.triangle>",
                                    "! Magnet Is Also Running: Quit It <exclamationmark.triangle>", "---",
                                    "[header]", "---", "About Panefit <info.circle> (v1.4.2)", "---",
                                    "Settings… <gearshape> [Ctrl ,] {Ctrl+,}",
                                    "Capture Current Windows <camera.viewfinder>"));
    EXPECT_TRUE(delegate->statusAttention());
    // The attention rows' orange type reads on the menu's face in both schemes (4.5:1).
    const QString flagTitle = QStringLiteral("Control of Other Windows Is Off: Open Settings");
    for (ui::Scheme scheme : {ui::Scheme::light, ui::Scheme::dark}) {
        ui::applyApplicationScheme(scheme);
        // The tint is stored in the row, so the menu is refilled after each change of scheme, and
        // the row looked up afresh, before the colour is read.
        delegate->rebuildMenu();
        time.runUntilIdle();
        const MenuRow* flagRow = delegate->menuRows()->row(rowTitled(*delegate->statusMenu(), flagTitle));
        // Guards both dereferences below: the row has to be known to the menu and has to carry a
        // tint.
        ASSERT_TRUE(flagRow && flagRow->tint);
        // lighter(108) multiplies the colour's HSV value by 1.08: a value of 100 becomes 108,
        // while white, already at the top, stays white.
        const QColor face = ui::qtPalette(scheme).color(QPalette::Base).lighter(108);
        EXPECT_GE(contrastRatio(*flagRow->tint, face), 4.5) << (scheme == ui::Scheme::dark ? "dark" : "light");
    }
    // The scheme belongs to the whole application, so it is put back; otherwise the dark one would
    // carry over into whatever runs next.
    ui::applyApplicationScheme(ui::Scheme::light);

    desktop.setTrusted(true);
    appModel().setUnregistered({ShortcutOwner::placement(Placement::leftHalf)});
    for (const RunningApp& app : desktop.runningApplications())
        if (app.name == "Rectangle" || app.name == "Magnet")
            desktop.quitApplication(app.pid);
    // No rebuildMenu() here: opening the menu has to notice by itself that the permission is back
    // and both applications are gone. With a single shortcut left the row also changes its
    // wording, from "3 Shortcuts Are" to "1 Shortcut Is".
    open();
    EXPECT_THAT(head(), ElementsAre("! 1 Shortcut Is Not Working… <keyboard>", "---",
                                    "[header]", "---", "About Panefit <info.circle> (v1.4.2)", "---",
                                    "Settings… <gearshape> [Ctrl ,] {Ctrl+,}",
                                    "Capture Current Windows <camera.viewfinder>"));

    appModel().setUnregistered({});
    delegate->rebuildMenu();
    // With the last reason gone the separator below the attention rows goes too, so the header is
    // the very first line again.
    EXPECT_EQ(head().front(), "[header]");
    EXPECT_FALSE(delegate->statusAttention());
}

TEST_F(StatusMenuTest, TheAttentionDotFollowsTheModelWhileTheMenuWasNeverOpened)
{
    // The rows are made only when the menu is looked at; the dot must not wait for them.
    addLaptop();
    // This test calls neither open() nor head(), either of which could bring the rows up to date
    // and hide a dot that depends on them.
    desktop.setTrusted(false);
    writeSettings(finishedOnboarding());
    launch();
    time.runUntilIdle();
    EXPECT_TRUE(delegate->statusAttention());
    desktop.setTrusted(true);
    // setTrusted() changes only the simulated desktop. The model has to read the permission again
    // before the dot can go out.
    appModel().refreshTrust();
    delegate->rebuildMenu();
    time.runUntilIdle();
    EXPECT_FALSE(delegate->statusAttention());
    appModel().setUnregistered({ShortcutOwner::placement(Placement::leftHalf)});
    delegate->rebuildMenu();
    time.runUntilIdle();
    EXPECT_TRUE(delegate->statusAttention());
}

TEST_F(StatusMenuTest, AnOfferedUpdateShowsOnlyWhereThisCopyCanUpdate)
{
    launchStandard();
    UpdateStatus status;
    status.availability = UpdateAvailability::available("2.0");
    appModel().setUpdateStatus(status);
    delegate->rebuildMenu();
    // Version 2.0 is available, but canUpdate is still unset, so no row appears above or below the
    // header.
    EXPECT_EQ(head().front(), "[header]");

    status.canUpdate = true;
    // The model is handed the changed status again, since editing the local one alone tells it
    // nothing. The row then stands between the header and About, with a separator on either side.
    appModel().setUpdateStatus(status);
    delegate->rebuildMenu();
    EXPECT_THAT(head(), ElementsAre("[header]", "---", "v2.0 Available / Click to learn more… <arrow.down.circle.fill>", "---",
                                    "About Panefit <info.circle> (v1.4.2)", "---",
                                    "Settings… <gearshape> [Ctrl ,] {Ctrl+,}",
                                    "Capture Current Windows <camera.viewfinder>"));
    // The title is only "v2.0 Available". The text after the slash in the snapshot is a separate
    // part of the row, and rowTitled() needs an exact match.
    EXPECT_TRUE(delegate->menuRows()->row(rowTitled(*delegate->statusMenu(), "v2.0 Available"))->bold);
}

TEST_F(StatusMenuTest, ARowsShortcutPressedInTheOpenMenuPerformsItsPlacement)
{
    launchStandard();
    // The spy collects over the whole test, so the counts below run on from 1 to 3 and at(0),
    // at(1) and at(2) are the successive placements.
    QSignalSpy performed(delegate.get(), &AppDelegate::placementPerformed);
    QMenu& m = open();
    // Ctrl+Alt+Left would otherwise be the menu's own "back" key; here it is Previous Display.
    QTest::keyClick(&m, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(performed.count(), 0); // a moment later, once the menu has gone
    // Moves the simulated clock by exactly the delay, which takes the count from 0 to 1 without
    // any real waiting.
    time.advance(AppDelegate::menuPlacementDelay);
    ASSERT_EQ(performed.count(), 1);
    EXPECT_EQ(performed.at(0).at(0).value<Placement>(), Placement::previousDisplay);

    // From inside an open submenu as well.
    open();
    QAction* halves = rowTitled(m, "Halves");
    // Opens the Halves submenu beside its row, as hovering would. The key then goes to the submenu
    // and not to the main menu, and both have to close.
    m.setActiveAction(halves);
    halves->menu()->popup(m.mapToGlobal(m.actionGeometry(halves).topRight()));
    QTest::keyClick(halves->menu(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    time.advance(AppDelegate::menuPlacementDelay);
    ASSERT_EQ(performed.count(), 2);
    EXPECT_EQ(performed.at(1).at(0).value<Placement>(), Placement::rightHalf);
    EXPECT_FALSE(halves->menu()->isVisible());
    EXPECT_FALSE(m.isVisible());

    // Typed key by key, as a keyboard sends it: each modifier arrives alone first, and none of
    // them closes the menu before the row's key.
    open();
    // Grows with each press, so every event already carries its own modifier: Ctrl, then Ctrl+Alt,
    // then Ctrl+Alt+Meta. None is released before the arrow key, which completes the shortcut of
    // Left Half.
    Qt::KeyboardModifiers held;
    for (const auto& [key, modifier] : {std::pair{Qt::Key_Control, Qt::ControlModifier},
                                        std::pair{Qt::Key_Alt, Qt::AltModifier},
                                        std::pair{Qt::Key_Meta, Qt::MetaModifier}}) {
        held |= modifier;
        QTest::keyPress(&m, key, held);
        ASSERT_TRUE(m.isVisible()) << "closed by a modifier alone";
    }
    QTest::keyPress(&m, Qt::Key_Left, held);
    time.advance(AppDelegate::menuPlacementDelay);
    ASSERT_EQ(performed.count(), 3);
    EXPECT_EQ(performed.at(2).at(0).value<Placement>(), Placement::leftHalf);

    // A combination no row has is left to the menu.
    open();
    QTest::keyClick(&m, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    time.advance(AppDelegate::menuPlacementDelay);
    // Still 3, so nothing was performed. The menu may have stayed open after a key it does not
    // know, hence the explicit hide().
    EXPECT_EQ(performed.count(), 3);
    m.hide();
}

TEST_F(StatusMenuTest, ARowsShortcutOnAShiftedOrForeignKeyIsFoundByThePhysicalKey)
{
    // Stored shortcuts use key codes of their own, while the events carry scan codes. The pairs
    // used here are 18 and 10 for the "1" key, 19 and 11 for "2", 24 and 21 for "=".
    constexpr std::uint64_t ctrlAlt = KeyCombo::control | KeyCombo::option;
    Settings settings = finishedOnboarding();
    settings.shortcuts[Placement::topLeftSixth] = KeyCombo(18, ctrlAlt | KeyCombo::shift);    // the "1" key
    settings.shortcuts[Placement::bottomLeftSixth] = KeyCombo(24, ctrlAlt | KeyCombo::shift); // the "=" key
    settings.shortcuts[Placement::topCenterSixth] = KeyCombo(19, ctrlAlt);                    // the "2" key
    launchStandard(settings);
    QSignalSpy performed(delegate.get(), &AppDelegate::placementPerformed);
    // The "2" key of a French keyboard types "é", and "2" with Shift.
    keyboard.setKeysyms(11, 0xe9, '2');

    const Qt::KeyboardModifiers ctrlAltQt = Qt::ControlModifier | Qt::AltModifier;
    struct Case {
        const char* name;
        int qtKey; // what the held modifiers made of the key, as X11 reports it
        Qt::KeyboardModifiers modifiers;
        std::uint32_t scanCode;
        // Empty where no placement may be performed.
        std::optional<Placement> expected;
    };
    // In the first case the "1" key with Shift arrives as "!", which no shortcut stores; scan code
    // 10 leads back to code 18 and so to Top Left Sixth. In the last case the key does match code
    // 19, but Shift is held and the stored shortcut has only Ctrl and Alt.
    const Case cases[] = {
        {"Shift on a digit", Qt::Key_Exclam, ctrlAltQt | Qt::ShiftModifier, 10, Placement::topLeftSixth},
        {"Shift on punctuation", Qt::Key_Plus, ctrlAltQt | Qt::ShiftModifier, 21, Placement::bottomLeftSixth},
        {"a key whose own symbol has no stored key", Qt::Key_Eacute, ctrlAltQt, 11, Placement::topCenterSixth},
        {"the same key with Shift is another combination", Qt::Key_2, ctrlAltQt | Qt::ShiftModifier, 11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from zero, so the checks below can expect exactly one placement or
        // none.
        performed.clear();
        QMenu& m = open();
        // Qt offers a key as ShortcutOverride before it sends the KeyPress, so both are sent in
        // that order. QTest::keyClick() takes no scan code, which is why the events are built by
        // hand.
        QKeyEvent override(QEvent::ShortcutOverride, c.qtKey, c.modifiers, c.scanCode, 0, 0);
        QApplication::sendEvent(&m, &override);
        QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
        QApplication::sendEvent(&m, &press);
        time.advance(AppDelegate::menuPlacementDelay);
        if (c.expected) {
            EXPECT_FALSE(m.isVisible());
            ASSERT_EQ(performed.count(), 1);
            EXPECT_EQ(performed.at(0).at(0).value<Placement>(), *c.expected);
        } else {
            EXPECT_EQ(performed.count(), 0);
        }
        // Closes the menu after a case that matched nothing; after a match it is already hidden
        // and this does nothing.
        m.hide();
    }
}

TEST_F(StatusMenuTest, SettingsShortcutInTheOpenMenuOpensTheWindow)
{
    launchStandard();
    QMenu& m = open();
    // The clock is not advanced afterwards: unlike a placement, the settings window has to be
    // there as soon as the key is handled.
    QTest::keyClick(&m, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(StatusMenuTest, CapturingFromTheOpenMenuRefillsItOnTheNextTurn)
{
    standardDesk();
    // Gives the capture a window to record.
    addFrontApp("org.gnome.Terminal", "Terminal", {0, 0, 700, 500});
    writeSettings(finishedOnboarding());
    launch();
    QMenu& m = open();
    QAction* capture = rowTitled(m, "Capture Current Windows");
    ASSERT_NE(capture, nullptr);
    // Chosen with the pointer, as a user does: the action runs inside the menu's own event.
    QTest::mouseClick(&m, Qt::LeftButton, {}, m.actionGeometry(capture).center());
    // Checked before the clock runs: the layout is taken during the click itself, and only the
    // refill of the menu waits.
    ASSERT_EQ(appModel().layouts().size(), 1u);
    // The Layouts pane took the new layout and its name for renaming.
    auto* window = qobject_cast<SettingsWindow*>(delegate->settingsWindow());
    // The cast also gives null when no window exists, so this one check covers both a missing
    // window and one of another type.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pane(), SettingsPane::layouts);
    // Both requests are empty again because the pane has already taken them up. One left behind
    // could be acted on a second time.
    EXPECT_EQ(appModel().pendingLayout(), std::nullopt);
    EXPECT_EQ(appModel().pendingRename(), std::nullopt);

    // head() runs the clock, and with it the refill that was held back while the menu was handling
    // the click.
    EXPECT_THAT(head(), ::testing::Contains("Layouts <rectangle.split.3x1> >"));
    open();
    // Capture now sits inside the Layouts submenu, and rowTitled() descends to find it. The
    // pointer from before the refill is not used again.
    QAction* again = rowTitled(m, "Capture Current Windows");
    ASSERT_NE(again, nullptr);
    again->trigger();
    time.runUntilIdle();
    EXPECT_EQ(appModel().layouts().size(), 2u);
    // trigger() runs the action without going through the menu's mouse handling, so the menu is
    // closed by hand.
    m.hide();
}

TEST_F(StatusMenuTest, PlacementAndLayoutRowsIgnoreAPayloadThatNamesNothing)
{
    launchStandard();
    QSignalSpy performed(delegate.get(), &AppDelegate::placementPerformed);
    // The name must match exactly: a trailing space or a capital first letter is enough to make
    // the choice do nothing.
    delegate->menuAction("leftHalf ");
    delegate->menuAction("LeftHalf");
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(performed.count(), 0);

    delegate->menuAction("leftHalf");
    // Pins the delay to the millisecond: nothing one millisecond before it ends, the placement on
    // the last one.
    time.advance(AppDelegate::menuPlacementDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(performed.count(), 0);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(performed.count(), 1);
}

TEST_F(StatusMenuTest, QuitItAsksOnlyAProcessThatStillIsThatApplication)
{
    const Pid magnet = desktop.addApplication({.bundleID = "com.crowdcafe.windowmagnet", .name = "Magnet"});
    launchStandard();
    // Counts the quit requests in the simulation's call log; each comparison adds 1 for a
    // "terminate" and 0 for any other call.
    const auto terminations = [this] {
        int n = 0;
        for (const sim::CallRecord& c : desktop.callLog())
            n += c.call == "terminate";
        return n;
    };
    delegate->rebuildMenu();
    time.runUntilIdle();
    QAction* row = rowTitled(*delegate->statusMenu(), "Magnet Is Also Running: Quit It");
    ASSERT_NE(row, nullptr);

    // Magnet quits and its number goes to another program before the row is chosen.
    desktop.quitApplication(magnet);
    // Reuses the process number with another bundle identifier. The open row still stands for
    // Magnet, so going by the number alone would ask Terminal to quit.
    desktop.addApplication({.pid = magnet, .bundleID = "org.gnome.Terminal", .name = "Terminal"});
    row->trigger();
    EXPECT_EQ(terminations(), 0);
    // The refill also removes the row, since Magnet no longer runs. The action looked up before
    // must not be touched after this.
    time.runUntilIdle();
    EXPECT_EQ(rowTitled(*delegate->statusMenu(), "Magnet Is Also Running: Quit It"), nullptr);

    // Still running as itself: asked to quit.
    desktop.addApplication({.bundleID = "com.crowdcafe.windowmagnet", .name = "Magnet"});
    delegate->rebuildMenu();
    time.runUntilIdle();
    rowTitled(*delegate->statusMenu(), "Magnet Is Also Running: Quit It")->trigger();
    // The total is 1 over the whole test, which also confirms that the earlier choice sent
    // nothing.
    EXPECT_EQ(terminations(), 1);
}

TEST_F(StatusMenuTest, ControlLostWhileClosedShowsAtTheNextOpeningAndStartsTheTrustPoll)
{
    launchStandard();
    ASSERT_FALSE(delegate->isTrustPollRunning());
    // Only the simulated desktop changes. The poll is not running and no refill is requested, so
    // the opening below is what has to discover the loss.
    desktop.setTrusted(false);
    QMenu& m = open();
    EXPECT_EQ(head().front(), "! Control of Other Windows Is Off: Open Settings <hand.raised>");
    EXPECT_TRUE(delegate->isTrustPollRunning());
    EXPECT_TRUE(delegate->statusAttention());
    m.hide();

    // Granted again: the poll notices, and the next opening has nothing to say.
    desktop.setTrusted(true);
    // One interval is enough for the poll to see the permission and to stop itself.
    time.advance(AppDelegate::trustPollInterval);
    EXPECT_FALSE(delegate->isTrustPollRunning());
    open().hide();
    EXPECT_EQ(head().front(), "[header]");
    EXPECT_FALSE(delegate->statusAttention());
}

TEST_F(StatusMenuTest, TheIconHidesWithItsSettingButTheMenuStaysCurrent)
{
    launchStandard();
    // Works on a copy of the settings; the change counts only once setSettings() hands it back to
    // the model.
    Settings s = appModel().settings();
    s.showMenuBarIcon = false;
    appModel().setSettings(s);
    time.runUntilIdle();
    EXPECT_FALSE(delegate->statusItem()->isVisible());
    // Set after the icon is hidden, so the row can appear only if refills go on without a visible
    // icon.
    appModel().setLayouts({layoutFor("Desk", screens::signature(services().displays))});
    EXPECT_THAT(head(), ::testing::Contains("  Desk <display>"));
}

} // namespace
} // namespace panefit::testing
