#pragma once

// One notice of the model as a strip: a warning sign, the notice's text (plain, wrapping), a
// "Show in Files" button when the notice points at a file, and "Dismiss". The strip changes
// nothing itself: "Show in Files" asks the desktop and leaves the notice; "Dismiss" runs the
// container's action.
//
//   +--------------------------------------------------------------+
//   | 14 [!] 12 text, wrapping .......... 12 [SHOW IN FILES] 12 [DISMISS] 14 |   10 px above/below
//   +--------------------------------------------------------------+

#include "model/notice.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace panefit::ui {

class BoardButton;
class DesktopServices;
class KitLabel;

class NoticeStrip : public QWidget {
    Q_OBJECT
public:
    NoticeStrip(const Notice& notice, DesktopServices& desktop, std::function<void()> dismiss, QWidget* parent = nullptr);

    const Notice& notice() const { return m_notice; }
    KitLabel* text() const { return m_text; }
    // Absent when the notice points at no file.
    BoardButton* reveal() const { return m_reveal; }
    BoardButton* dismiss() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void nameParts();

    Notice m_notice;
    KitLabel* m_text;
    BoardButton* m_reveal = nullptr;
    BoardButton* m_dismiss;
};

// The kit's text link: an underlined title in `accentType`, followed 3 px later by "↗" when it
// leaves the application. Never wrapped or truncated; the whole label is the hit area, with 3 px
// round the text where the focus ring goes, clear of the glyphs.
class BoardLink : public QAbstractButton {
    Q_OBJECT
public:
    BoardLink(const QString& title, bool external, QWidget* parent = nullptr);

    bool isExternal() const { return m_external; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_external;
};

} // namespace panefit::ui
