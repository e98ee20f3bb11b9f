// Names with emoji, as people write them: layouts and windows in the settings window, drawn in the
// colour emoji font beside the kit's faces.

#include "core/activity_entry.h"
#include "ui/settings/gallery/settings_gallery_pages.h"

namespace panefit {

namespace {

using namespace std::chrono_literals;

// Serves as a `prepare` step, so the layouts are in the model before the settings window is made.
// Each one goes through the model's own calls in turn: made by newLayout(), renamed, handed back
// with update(), then saved by its id.
void addEmojiLayouts(GalleryDesk& desk)
{
    for (const char* name : {"🏠 Home", "Work 💼🖥️", "🎧 Focus ✨", "👩‍💻 Code review 🇩🇪"}) {
        WindowLayout layout = desk.model->newLayout();
        layout.name = name;
        desk.model->update(layout, std::nullopt);
        desk.model->saveLayout(layout.id);
    }
}

void writeEmojiActivity(GalleryDesk& desk)
{
    // Read once, so that the entries' ages are all measured from one moment.
    const WallTime now = desk.time.now();
    // Takes the raw value and the title from the same Placement, so the two cannot disagree. The
    // names are the part that varies; the display and both frames are fixed.
    const auto moved = [&](std::chrono::minutes ago, Placement p, std::string app, std::string window) {
        desk.model->activityLog().append(ActivityEntry{now - ago, std::string(placement::rawValue(p)),
                                                       std::string(placement::title(p)), std::move(app), std::move(window),
                                                       "Built-in Display", {0, 33, 800, 600}, {0, 33, 756, 949}, {}});
    };
    // Appended oldest first, 40, 25 and then 5 minutes before now.
    moved(40min, Placement::leftHalf, "Chat 💬", "🎉 Launch party — #general");
    moved(25min, Placement::rightHalf, "Music", "🎧 Focus mix ✨");
    moved(5min, Placement::maximize, "Firefox", "🦊 Release notes — 👍 12 · ❤️ 3");
}

} // namespace

std::vector<ui::GalleryPage> emojiGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    pages.push_back(settingsWindowPage(QStringLiteral("settings-emoji-layouts"), SettingsPane::layouts, addEmojiLayouts));
    pages.push_back(settingsWindowPage(QStringLiteral("settings-emoji-activity"), SettingsPane::tremorLog, writeEmojiActivity));
    return pages;
}

} // namespace panefit
