#pragma once

// The update window's content: a dark masthead with the mark, a head (kicker, release date, title,
// rule), the stage's content (a sentence, the release notes, the progress card or the failure
// card) and a footer with the stage's buttons. It draws the session and never changes it: its
// buttons call the session's callbacks as they stand when pressed, and its links open the notes
// page. Escape presses the stage's cancel button and Return its default button.

#include "model/update_session.h"
#include "platform/subscription.h"

#include <QWidget>

class QKeyEvent;
class QProgressBar;
class QVBoxLayout;

namespace panefit::ui {

class BoardButton;
class DesktopServices;
class DraftingGrid;
class KitLabel;
class Tween;

class UpdateSheet : public QWidget {
    Q_OBJECT
public:
    UpdateSheet(UpdateSession& session, DesktopServices& desktop, QWidget* parent = nullptr);

    // The buttons of the stage on show, left to right; the Escape and Return buttons (or none).
    QList<BoardButton*> buttons() const { return m_buttons; }
    BoardButton* cancelButton() const { return m_cancelButton; }
    BoardButton* defaultButton() const { return m_defaultButton; }
    QProgressBar* progressBar() const { return m_bar; }
    KitLabel* progressText() const { return m_progressLine; }

    QSize sizeHint() const override;

    // Escape presses the stage's cancel button, Return or Enter its default one; whether the key
    // was one of them and the stage has that button.
    bool answer(const QKeyEvent& key);

    // The height the stage asks for; while the sheet eases towards it, height() is on the way.
    int targetHeight() const;
    // The tallest the sheet may get, for a window on a screen with less room than the stage asks
    // for: the notes then scroll in what is left. Unlimited until set.
    void setHeightLimit(int limit);

signals:
    // The sheet's height changed: at once while hidden, at every frame of the ease while shown.
    void heightChanged(int height);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void refreshProgress();
    void followHeight();
    QWidget* masthead();
    QWidget* head();
    QWidget* notesArea();
    QWidget* progressCard();
    QWidget* footer();
    QWidget* releaseNotesLink(const QString& title);
    BoardButton* addButton(QLayout* row, const QString& title, const char* key, bool primary,
                           UpdateSession::Callback UpdateSession::*call);

    UpdateSession& m_session;
    DesktopServices& m_desktop;
    Subscription m_observation;
    DraftingGrid* m_grid;
    Tween* m_height;
    int m_heightLimit = QWIDGETSIZE_MAX;
    QWidget* m_column = nullptr;
    QList<BoardButton*> m_buttons;
    BoardButton* m_cancelButton = nullptr;
    BoardButton* m_defaultButton = nullptr;
    QProgressBar* m_bar = nullptr;
    KitLabel* m_progressLine = nullptr;
};

} // namespace panefit::ui
