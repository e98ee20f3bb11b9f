#pragma once

// The settings window: the dark rail of panes beside a page that heads itself with the pane's
// title and saved stamp, shows the model's notices, the pane's own view and a closing line that
// opens the page guide. Beyond drawing it owns what belongs to no single pane: Escape closes the
// open sheet, else the window; a pane asked for from outside (the model's pendingPane) is
// switched to; a shortcut move waiting for the user's answer is asked about in a sheet; the
// saved stamp flashes after every save; a recording ends when the pane changes or the window
// closes; closing the window cancels a waiting move; and a window in full screen leaves full
// screen before it closes.

#include "model/settings_pane.h"
#include "ui/settings/full_screen_safe_close.h"
#include "ui/settings/settings_environment.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace panefit {

class PageGuide;
class SettingsRail;
class SheetOverlay;
class StealSheet;

namespace ui {
class PaneHead;
class KitLabel;
} // namespace ui

class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsEnvironment env, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsPane pane() const { return m_pane; }
    // Shows the pane: closes the guide, ends a recording, builds the pane's view anew. The pane
    // already on show changes nothing.
    void setPane(SettingsPane pane);

    // The saved stamp is showing.
    bool isSaved() const { return m_saved; }
    bool isShowingHelp() const { return m_showingHelp; }
    void showHelp();
    void closeHelp();
    // What Escape does: closes the steal prompt (cancelling the move), else the guide, else the
    // window. A recording takes Escape before the window sees it.
    void escape();

    QWidget* detail() const { return m_detail; }
    SettingsRail* rail() const { return m_rail; }
    ui::PaneHead* head() const { return m_head; }
    QWidget* notices() const { return m_notices; }
    // The sheets while shown, else nothing.
    StealSheet* stealSheet() const;
    PageGuide* pageGuide() const;
    SettingsEnvironment& environment() { return m_env; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Shift+Tab go in reading order: the rail, then the page top to bottom, however
    // often its pane is built anew.
    bool focusNextPrevChild(bool next) override;

private:
    class CloseTarget;

    void consumePendingPane();
    void flashSaved();
    void refreshNotices();
    void refreshSteal();
    void buildDetail();
    void closed();

    SettingsEnvironment m_env;
    SettingsPane m_pane = SettingsPane::general;
    bool m_saved = false;
    bool m_showingHelp = false;
    bool m_closingNow = false;

    SettingsRail* m_rail;
    QWidget* m_page;
    QWidget* m_grid;
    ui::PaneHead* m_head;
    QWidget* m_notices;
    QWidget* m_detailHolder;
    QWidget* m_detail = nullptr;
    ui::KitLabel* m_subtitle;
    SheetOverlay* m_guideSheet;
    SheetOverlay* m_stealSheet;

    FullScreenSafeClose m_safeClose;
    std::unique_ptr<CloseTarget> m_closeTarget;
    std::vector<ScheduledCall> m_flashes;
    std::vector<Subscription> m_subscriptions;
};

} // namespace panefit
