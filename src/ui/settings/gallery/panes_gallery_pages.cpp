// The General, Redoza Red and About panes of the gallery, each over a desk of its own.

#include "core/activity_entry.h"
#include "core/shortcut_preset.h"
#include "ui/settings/gallery/settings_gallery_pages.h"

#include <QScrollArea>
#include <QScrollBar>

namespace panefit {

namespace {

using namespace std::chrono_literals;

// Puts two simulated applications on the desk's desktop. The first is named "Rectangle", the
// prefix the General pane looks for before it offers that app's keys, so one row can carry the
// extra button and the other cannot.
void addCompetitors(GalleryDesk& desk)
{
    desk.desktop.addApplication({.bundleID = "com.knollsoft.Rectangle", .name = "Rectangle"});
    desk.desktop.addApplication({.bundleID = "com.manytricks.Moom", .name = "Moom"});
}

// One entry for a window that was moved. The starting frame is the same for each entry; only `to`
// differs. `detail` stays empty unless the window's own size rules changed the result.
ActivityEntry move(WallTime date, Placement p, std::string app, std::string window, ActivityFrame to,
                   std::string detail = {})
{
    return ActivityEntry{date, std::string(placement::rawValue(p)), std::string(placement::title(p)), std::move(app),
                         std::move(window), "Built-in Display", {0, 33, 800, 600}, to, std::move(detail)};
}

// One entry for a move that did not happen: the raw value is "refused" instead of a placement's,
// the reason takes the place of the window's title, and both frames are empty.
ActivityEntry refusal(WallTime date, Placement p, std::string app, std::string reason)
{
    return ActivityEntry{date, "refused", std::string(placement::title(p)), std::move(app), std::move(reason),
                         "Built-in Display", {}, {}, {}};
}

// A morning and the evening before, in Berlin: moves, two held by their windows' own size rules,
// a placed layout pane, refusals, a title that looks like markup and a very long application name.
void writeActivity(GalleryDesk& desk)
{
    // The ages below count back from this moment, and two of them cross midnight: 26 h before
    // 10:00 is 08:00 the day before, 15 h before is 19:00 that evening, while 58 minutes before is
    // 09:02 today.
    const WallTime now = desk.time.now(); // 10:00 in Berlin
    ActivityLog& log = desk.model->activityLog();
    log.append(move(now - 26h, Placement::maximize, "Firefox", "Release notes — Mozilla Firefox", {0, 33, 1512, 949}));
    log.append(refusal(now - 25h, Placement::leftHalf, "Steam", "is in full screen"));
    // The display's visible area is 1512 wide, so a third is 504: the right two thirds start at x
    // 504 and are 1008 wide.
    log.append(move(now - 15h, Placement::rightTwoThirds, "Files", "Documents", {504, 33, 1008, 949}));
    log.append(move(now - 14h, Placement::leftHalf, "XTerm", "xterm", {0, 33, 749, 942}, "kept to its size steps of 9×17"));
    log.append(move(now - 58min, Placement::leftHalf, "Terminal", "~/src/panefit — bash", {0, 33, 756, 949}));
    // A layout pane is written out by hand because move() takes its raw value and title from a
    // Placement. The target is the upper right quarter: half of 1512 is 756, half of 949 is 474.5.
    log.append(ActivityEntry{now - 50min, "layout", "Layout: Writing", "Text Editor", "notes.md", "Built-in Display",
                             {10, 40, 600, 400}, {756, 33, 756, 474.5}, {}});
    log.append(refusal(now - 45min, Placement::topLeft, "Calculator", "would not let its window move"));
    log.append(move(now - 40min, Placement::leftThird, "Calculator", "Calculator", {0, 33, 365, 508},
                    "kept its minimum size 365×508"));
    // The angle brackets belong to the title and have to appear as typed, never as bold text.
    log.append(move(now - 30min, Placement::center, "Inkscape", "<b>drawing</b>.svg — Inkscape", {306, 183, 900, 640.6}));
    // The last of three columns starts at 2 × 504 = 1008, and the lower of two rows at 33 + 474.5
    // = 507.5.
    log.append(move(now - 12min, Placement::bottomRightSixth,
                    "An Application With A Remarkably Long Name That Goes On And On Well Past Any Column",
                    "Untitled window", {1008, 507.5, 504, 474.5}));
}

// Meant as a `settle` step: a scroll bar's maximum follows from the laid-out content, so it has to
// be read once the window is shown. It moves every scroll area found below the window at any
// depth, not just the pane's own.
void scrollToEnd(SettingsWindow& window)
{
    for (QScrollArea* list : window.findChildren<QScrollArea*>())
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
}

} // namespace

std::vector<ui::GalleryPage> paneGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    // The login item is reported as enabled and the setting is on as well, so the pane's
    // readLoginItem() finds them in agreement and writes nothing.
    pages.push_back(settingsWindowPage(QStringLiteral("settings-general"), SettingsPane::general, [](GalleryDesk& desk) {
        desk.panes.loginItemState = [] { return LoginItemState::enabled; };
        Settings s = desk.model->settings();
        s.launchAtLogin = true;
        s.gap = 12;
        desk.model->setSettings(s);
    }));
    // Kept in a variable because two pages use it, one showing the top of the pane and one its
    // end. It brings together the states that ask something of the user: no permission, other
    // window managers running, a startup entry awaiting approval and a refused change.
    auto attention = [](GalleryDesk& desk) {
            // The desk starts out trusted. The General pane asks the model to look again in
            // refresh(), which runs when the pane is shown.
            desk.desktop.setTrusted(false);
            desk.panes.permissionPlace = "the desktop's settings";
            desk.panes.loginItemState = [] { return LoginItemState::requiresApproval; };
            addCompetitors(desk);
            Settings s = desk.model->settings();
            // Far beyond the gap slider's upper end of 40.
            s.gap = 1e300; // a hand-edited file
            s.appearance = Appearance::dark;
            desk.model->setSettings(s);
            // With a note set, readLoginItem() leaves the launch setting alone. The tags and the
            // double brackets check that the text is shown as plain text, not read as markup or as
            // a key.
            desk.model->setLoginItemNote("Could not remove Panefit from startup applications: <b>Permission denied</b> [[⌘Q]]");
    };
    pages.push_back(settingsWindowPage(QStringLiteral("settings-general-attention"), SettingsPane::general, attention));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-general-attention-end"), SettingsPane::general, attention,
                                       {}, scrollToEnd));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-tremor-log"), SettingsPane::tremorLog, writeActivity));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-tremor-log-empty"), SettingsPane::tremorLog, {}));
    // Shared by the top and end pictures of the About pane. The last check lies 3 h before the
    // desk's time, at 07:00 the same day.
    auto upToDate = [](GalleryDesk& desk) {
        desk.panes.build = "118";
        desk.panes.installKind = "This copy runs from a build folder, so it cannot update itself.";
        UpdateStatus status;
        status.availability = UpdateAvailability::upToDate();
        status.lastChecked = desk.time.now() - 3h;
        status.canUpdate = true;
        desk.model->setUpdateStatus(status);
        desk.model->setAutomaticUpdateChecks(true);
    };
    pages.push_back(settingsWindowPage(QStringLiteral("settings-about"), SettingsPane::about, upToDate));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-about-end"), SettingsPane::about, upToDate, {}, scrollToEnd));
    // An offer and a failed check at the same time: version 2.4 is known although `failed` is set.
    // The last check is 30 h old, so it falls on the day before.
    pages.push_back(settingsWindowPage(QStringLiteral("settings-about-offer"), SettingsPane::about, [](GalleryDesk& desk) {
        desk.panes.build = "118";
        UpdateStatus status;
        status.availability = UpdateAvailability::available("2.4");
        status.failed = true;
        status.lastChecked = desk.time.now() - 30h;
        status.canUpdate = true;
        desk.model->setUpdateStatus(status);
        desk.model->setAutomaticUpdateChecks(false);
    }));
    // A check in progress while an earlier offer still stands, with a version long enough to test
    // the room it is given.
    pages.push_back(settingsWindowPage(QStringLiteral("settings-about-checking"), SettingsPane::about, [](GalleryDesk& desk) {
        UpdateStatus status;
        status.availability = UpdateAvailability::available("2.10.0-beta.12+build.2026");
        status.checking = true;
        status.canUpdate = true;
        desk.model->setUpdateStatus(status);
        desk.model->setAutomaticUpdateChecks(true);
    }));
    // Sets no update status at all; only the text on how the copy was installed differs from a
    // bare desk.
    pages.push_back(settingsWindowPage(QStringLiteral("settings-about-unavailable"), SettingsPane::about,
                                       [](GalleryDesk& desk) {
                                           desk.panes.installKind = "This copy was installed by the package manager, so "
                                                                    "it is updated with the system's updates.";
                                       }));
    return pages;
}

} // namespace panefit
