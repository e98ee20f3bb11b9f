// The gallery's pages of names 5,000 characters long, as other programs and people may give them:
// the activity of a day, the list of layouts and the steal prompt. Every name must stay inside
// its column and leave the rest of its row in view.

#include "core/activity_entry.h"
#include "ui/settings/gallery/settings_gallery_pages.h"

#include <initializer_list>
#include <string>

namespace panefit {

namespace {

using namespace std::chrono_literals;

// A name with an end that shows whether it was cut at its end or in its middle.
std::string longName(const char* start)
{
    return std::string(start) + " " + std::string(5000 - 32, 'W') + " and its last words";
}

void writeLongActivity(GalleryDesk& desk)
{
    const WallTime now = desk.time.now();
    ActivityLog& log = desk.model->activityLog();
    log.append(ActivityEntry{now - 40min, std::string(placement::rawValue(Placement::leftHalf)), "Left Half", "Terminal",
                             "bash", "Built-in Display", {0, 33, 800, 600}, {0, 33, 756, 949}, {}});
    log.append(ActivityEntry{now - 30min, std::string(placement::rawValue(Placement::rightHalf)), longName("Title"),
                             longName("Application"), longName("Window"), longName("Display"), {0, 33, 800, 600},
                             {0, 0, 800, 1000}, longName("Detail")});
    log.append(ActivityEntry{now - 20min, "refused", longName("Title"), longName("Application"), longName("Reason"),
                             "Built-in Display", {}, {}, {}});
    log.append(ActivityEntry{now - 10min, "layout", "Layout: " + longName("Layout"), "Text Editor", "notes.md",
                             "Built-in Display", {10, 40, 600, 400}, {756, 33, 756, 474.5}, {}});
}

// Three layouts, the middle one with the long name and a shortcut.
KeyCombo addLongLayouts(AppModel& model)
{
    const KeyCombo keys(40, KeyCombo::control | KeyCombo::option); // Ctrl+Alt+K
    for (const char* name : std::initializer_list<const char*>{"Desk", nullptr, "Writing"}) {
        WindowLayout layout = model.newLayout();
        layout.name = name ? std::string(name) : longName("Layout");
        if (!name)
            layout.shortcut = keys;
        model.update(layout, std::nullopt);
    }
    return keys;
}

} // namespace

std::vector<ui::GalleryPage> longNameGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    pages.push_back(settingsWindowPage(QStringLiteral("settings-long-names-activity"), SettingsPane::tremorLog,
                                       writeLongActivity));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-long-names-layouts"), SettingsPane::layouts, {},
                                       [](AppModel& m) { addLongLayouts(m); }));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-long-names-steal"), SettingsPane::shortcuts, {},
                                       [](AppModel& m) {
                                           const KeyCombo keys = addLongLayouts(m);
                                           m.assign(keys, ShortcutOwner::placement(Placement::center));
                                       }));
    return pages;
}

} // namespace panefit
