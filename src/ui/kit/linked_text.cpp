#include "ui/kit/linked_text.h"

#include "ui/desktop_services.h"
#include "ui/kit/scheme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <vector>

namespace panefit::ui {

namespace {

bool followable(const QString& href)
{
    const QString lower = href.left(12).toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) || isOwnLink(href);
}

} // namespace

LinkedMarkup linkedMarkup(const QString& markdown, const QColor& linkColor, const QFont& font)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectCommonMark |
                                                               QTextDocument::MarkdownNoHTML));
    LinkedMarkup out;
    // First note every fragment to change; editing the document while walking its fragments
    // would invalidate the walk.
    struct Edit {
        int position;
        int length;
        QTextCharFormat format;
        bool remove;
    };
    std::vector<Edit> edits;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                edits.push_back({fragment.position(), fragment.length(), format, true});
                continue;
            }
            if (!format.isAnchor())
                continue;
            const QString href = format.anchorHref();
            if (followable(href)) {
                format.setFontUnderline(true);
                format.setForeground(linkColor);
                if (out.links.isEmpty() || out.links.back() != href)
                    out.links << href;
            } else {
                // Shown as the words it is made of, in the surrounding colour.
                format.setAnchor(false);
                format.setAnchorHref(QString());
                format.clearForeground();
                format.setFontUnderline(false);
            }
            edits.push_back({fragment.position(), fragment.length(), format, false});
        }
    }
    // From the end backwards, so a removal never moves a fragment still to be edited.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        if (it->remove)
            cursor.removeSelectedText();
        else
            cursor.setCharFormat(it->format);
    }
    out.html = doc.toHtml();
    return out;
}

LinkedText::LinkedText(const QString& markdown, Ink ink, DesktopServices& desktop, QWidget* parent)
    : QLabel(parent), m_markdown(markdown), m_ink(ink)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [&desktop](const QString& link) { followLink(desktop, link); });
    render();
}

void LinkedText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        render();
}

void LinkedText::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    // Qt's label takes the focus first with no link marked, a stop that shows nothing; the walk
    // goes on to its first link (its last, going back) at once. Leaving clears the mark, so each
    // arrival starts from that end again.
    const bool tab = event->reason() == Qt::TabFocusReason;
    if ((tab || event->reason() == Qt::BacktabFocusReason) && !m_links.isEmpty())
        QLabel::focusNextPrevChild(tab);
}

void LinkedText::render()
{
    LinkedMarkup markup = linkedMarkup(m_markdown, inkColor(paletteOf(this), m_ink), font());
    m_links = markup.links;
    // Only a text with a link to follow is a stop of the Tab walk: a label whose links are open
    // to the keyboard takes the focus whether it has any or not, and then shows nothing for it.
    setTextInteractionFlags(m_links.isEmpty() ? Qt::LinksAccessibleByMouse
                                              : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    if (markup.html == m_rendered)
        return;
    m_rendered = markup.html;
    setText(m_rendered);
}

} // namespace panefit::ui
