/*
 * Joins the picture, the column strip and the band editor of one display into a card. Their
 * callbacks turn gestures into calls on the shared LayoutEditorState, adding this card's display
 * index where the call needs it. Nothing here redraws after an edit: the new layout arrives
 * through refresh, which hands it to the three parts.
 */
#include "ui/layouts/display_card.h"

#include "model/layout_editor_state.h"
#include "ui/kit/kit_label.h"
#include "ui/layouts/band_editor.h"
#include "ui/layouts/column_strip.h"
#include "ui/layouts/display_picture.h"

#include <QEvent>

namespace panefit::ui {

QString displaySizeText(const DisplayKey& key)
{
    return QString::number(key.width) + QStringLiteral("\u00D7") + QString::number(key.height);
}

QString DisplayCard::notConnectedText()
{
    return QStringLiteral("Not connected. Panes on it are skipped when this layout applies.");
}

DisplayCard::DisplayCard(LayoutEditorState& state, AppIconCache& icons, int display, QWidget* parent)
    : Sheet(QString(), notConnectedText(), QString(), 11, parent), m_state(state), m_display(display)
{
    m_picture = new DisplayPicture(icons, this);
    addWidget(m_picture);
    m_picture->onSelect = [this](const Uuid& id) {
        m_state.selectPane(id);
        emit paneSelected();
    };
    m_picture->onActivate = [this](const Uuid& id) {
        // The pane is selected before the signal, so whoever opens the picker finds it in the
        // state.
        m_state.selectPane(id);
        emit appPickRequested();
    };
    m_picture->onDragBegin = [this](bool vertical, double edge) { m_state.beginEdgeDrag(m_display, vertical, edge); };
    m_picture->onDragMove = [this](double target) { m_state.dragEdge(target); };
    m_picture->onDragEnd = [this] { m_state.endEdgeDrag(); };
    m_strip = new ColumnStrip(this);
    m_strip->commit = [this](int index, double fraction) { m_state.setBand(m_display, true, index, fraction); };
    // Asked again at every placement, so the strip follows the picture's current width.
    m_strip->span = [this] { return static_cast<int>(m_picture->pictureRect().width()); };
    // The strip's own resize does not cover a change in the picture's size alone, so the card
    // watches for it. m_strip has to exist by now, as eventFilter uses it.
    m_picture->installEventFilter(this);
    addWidget(m_strip);
    m_bands = new BandEditor(m_state, m_display, this);
    addWidget(m_bands);
    // A cleared selection leaves by the same signal as a new one; the receiver has to read from
    // the state which it was.
    connect(m_bands, &BandEditor::selectionCleared, this, &DisplayCard::paneSelected);
}

bool DisplayCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::Resize)
        m_strip->place();
    return Sheet::eventFilter(watched, event);
}

void DisplayCard::refresh(const WindowLayout& layout, const DisplayKey& key, bool connected)
{
    const QString name = QString::fromStdString(key.name);
    if (kicker()->text() != name)
        kicker()->setText(name);
    const QString size = displaySizeText(key);
    if (dimension()->text() != size)
        dimension()->setText(size);
    note()->setVisible(!connected);
    m_picture->setContent(key, layout.panesOn(m_display), layout.edges(m_display), m_state.selectedPane());
    const std::optional<PaneGrid> grid = layout.grid(m_display);
    m_strip->setVisible(grid && grid->columns.size() >= 2);
    // With fewer than two columns the strip is hidden and keeps its old fields until it is needed
    // again.
    if (grid && grid->columns.size() >= 2)
        m_strip->setColumns(grid->columns);
    m_bands->refresh(layout);
}

} // namespace panefit::ui
