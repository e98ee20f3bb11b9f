#pragma once

// The layout editor's card of one saved display: its name, its size ("1512×982"), a note when it
// is not connected, and the picture of its panes, whose clicks select a pane (Return or Space on
// a focused tile also asks for its application) and whose edge drags go through the editor's
// state, and under it the editor of its columns and rows. Rebuilt in place from the layout at
// every refresh.

#include "engine/screens.h"
#include "engine/window_layout.h"
#include "ui/kit/sheet.h"

namespace panefit {
class LayoutEditorState;
}

namespace panefit::ui {

class AppIconCache;
class BandEditor;
class ColumnStrip;
class DisplayPicture;

class DisplayCard final : public Sheet {
    Q_OBJECT
public:
    // `state` and `icons` (the editor's icon cache) outlive the card.
    DisplayCard(LayoutEditorState& state, AppIconCache& icons, int display, QWidget* parent = nullptr);

    // Brings the card up to the layout: `key` is its entry in the layout's displays, `connected`
    // whether such a display is connected now.
    void refresh(const WindowLayout& layout, const DisplayKey& key, bool connected);

    DisplayPicture* picture() const { return m_picture; }
    BandEditor* bands() const { return m_bands; }
    ColumnStrip* strip() const { return m_strip; }

    // The note of a display that is not connected.
    static QString notConnectedText();

signals:
    // A tile was clicked, or a band edit cleared the selection: the editor shows the selected
    // pane in its inspector, or none.
    void paneSelected();
    // Return or Space on a tile selected its pane: the editor opens the application picker.
    void appPickRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LayoutEditorState& m_state;
    int m_display;
    DisplayPicture* m_picture;
    ColumnStrip* m_strip;
    BandEditor* m_bands;
};

// "1512×982": plain integers, no grouping, the multiplication sign between them.
QString displaySizeText(const DisplayKey& key);

} // namespace panefit::ui
