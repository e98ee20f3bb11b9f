#pragma once

// Running text with links, written in Markdown: "Change any of them in [Settings → Shortcuts]
// (panefit://settings/shortcuts)." It is read as CommonMark without HTML (raw HTML shows as
// typed, bare addresses are not links, images are dropped); only http(s) links and Panefit's own
// links stay links, underlined in `ink` and followed through the desktop seam (own links to the
// in-process handler). Every other link keeps its text but is not followed. The rest of the text
// takes the font and colour of its surroundings. Data never goes through here: labels showing
// data are plain text. A text with links is a stop of the Tab walk for each of them (Tab reaches
// the first, Shift+Tab the last); one without is no stop.

#include "ui/kit/paint.h"

#include <QLabel>

namespace panefit::ui {

class DesktopServices;

// The Markdown as HTML for a rich-text label, links marked in `linkColor`; the links kept, in order.
struct LinkedMarkup {
    QString html;
    QStringList links;
};
LinkedMarkup linkedMarkup(const QString& markdown, const QColor& linkColor, const QFont& font);

class LinkedText : public QLabel {
    Q_OBJECT
public:
    LinkedText(const QString& markdown, Ink ink, DesktopServices& desktop, QWidget* parent = nullptr);

    const QStringList& links() const { return m_links; }
    QString markdown() const { return m_markdown; }

protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void render();

    QString m_markdown;
    Ink m_ink;
    QStringList m_links;
    QString m_rendered;
};

} // namespace panefit::ui
