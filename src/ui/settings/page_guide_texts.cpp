#include "ui/settings/page_guide_texts.h"

namespace panefit::pageGuide {

std::vector<std::string_view> instructions(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return {"Grant control of other windows if the permission card asks for it. The status refreshes while this "
                "page is open.",
                "Set the gap between windows, whether a repeated shortcut cycles sizes, and the Larger / Smaller step. "
                "These apply to the next placement; nothing moves by itself.",
                "Appearance picks light, dark, or whatever your computer uses. Show in the taskbar and the window "
                "switcher controls both together; the tray icon stays available."};
    case SettingsPane::shortcuts:
        return {"Choose SizeUp or Rectangle to load its placement shortcuts, or select a shortcut field to record "
                "your own.",
                "If a combination already belongs to another placement or layout, Panefit asks before moving it.",
                "The recorded shortcut acts on the focused window. The table shows the current combination, not only "
                "the preset default."};
    case SettingsPane::layouts:
        return {"Capture your current windows to start a layout, or create one and divide its panes.",
                "Bind each pane to an app and, where needed, a window-title match. Choose whether to open the app "
                "when applying.",
                "Apply the layout to place its windows. Read the per-pane result if a display or window is missing."};
    case SettingsPane::tremorLog:
        return {"Find the day of the move you want to inspect.",
                "Read its placement and result. A refused move names the app that would not accept it.",
                "If a window keeps refusing, check control of other windows and try the same placement on a standard "
                "window."};
    case SettingsPane::about:
        return {"Check Now reads the update feed and shows its answer here.",
                "Show in Files reveals the folder holding your settings, layouts, and local logs. Panefit Tour reopens "
                "the walkthrough."};
    }
    return {};
}

std::vector<SettingsPane> related(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return {SettingsPane::shortcuts};
    case SettingsPane::shortcuts: return {SettingsPane::layouts};
    case SettingsPane::layouts: return {SettingsPane::shortcuts, SettingsPane::tremorLog};
    case SettingsPane::tremorLog: return {SettingsPane::general};
    case SettingsPane::about: return {SettingsPane::general};
    }
    return {};
}

} // namespace panefit::pageGuide
