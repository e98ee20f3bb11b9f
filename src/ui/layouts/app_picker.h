#pragma once

// The "App" control of the selected pane's card: a field showing the pane's application that
// opens a popup with a search field, the running and installed applications (arrow keys move the
// highlight, Return picks it, Escape closes, in the search field and in the list alike), "Other
// App…" for an application entry on disk and, when the pane has one, "Leave Empty". The choice
// goes to `choose`; the picker edits nothing. The control is a Tab stop: Return or Space opens it.

#include "engine/window_layout.h"
#include "model/app_catalog.h"
#include "platform/time/scheduler.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLineEdit;
class QListWidget;

namespace panefit {
class AppModel;
}

namespace panefit::ui {

class AppIconCache;
class BoardButton;

// Where the parts of one list row go: the icon and the name from the leading edge, the check
// mark of the current application and "running" at the trailing edge, the name taking what is
// left. An absent part has an empty rectangle.
struct PickerRowParts {
    QRectF icon;
    QRectF name;
    QRectF running;
    QRectF check;
};
PickerRowParts pickerRowParts(const QRectF& row, bool running, bool checked);

class AppPicker final : public QWidget {
    Q_OBJECT
public:
    // `icons` is the editor's cache, shared with its display pictures; it outlives the picker.
    AppPicker(AppModel& model, Scheduler& scheduler, AppIconCache& icons, QWidget* parent = nullptr);
    ~AppPicker() override;

    void setCurrent(std::optional<AppRef> current);
    std::function<void(std::optional<AppRef>)> choose;

    // Opens the popup: an empty search, the highlight on the first row, a fresh running list.
    void openPopup();
    void closePopup();
    bool isOpen() const;

    // For tests and the gallery.
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    BoardButton* leaveEmptyButton() const { return m_leaveEmpty; }
    const std::vector<AppRef>& matches() const { return m_matches; }
    int highlighted() const { return m_highlighted; }
    QFrame* popup() const { return m_popup; }

    QSize sizeHint() const override { return {260, 28}; }

    // An application entry picked on disk counts only when it is one of the installed
    // applications, so the pane names something the desktop can launch.
    static std::optional<AppRef> installedEntry(const std::optional<AppRef>& picked, const std::vector<AppRef>& installed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopup();
    void refill();
    // Puts the popup inside the available geometry of the screen its control is on: below the
    // control, else above it, else with fewer list rows (ui/kit/popup_fit.h).
    void placePopupOnScreen();
    // The open popup takes the list's new height.
    void fitPopupToList();
    void setHighlight(int index);
    void pick(std::optional<AppRef> app);
    void chooseFromDisk();

    AppModel& m_model;
    Scheduler& m_scheduler;
    AppCatalog m_catalog;
    AppIconCache& m_icons;
    std::optional<AppRef> m_current;
    std::vector<AppRef> m_running;
    std::vector<AppRef> m_matches;
    int m_highlighted = 0;
    int m_listRoom = 0; // the list's greatest height while the popup is open
    bool m_popupAbove = false;
    ScheduledCall m_pendingOpen;

    QFrame* m_popup = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    BoardButton* m_leaveEmpty = nullptr;
};

} // namespace panefit::ui
