#pragma once

// The lower half of a display card: the display's panes edited as columns and rows. When the
// panes tile the display as a grid it shows a "Columns" and a "Rows" row, each with buttons that
// remove or add the last band, the rows also with one percent field per row; otherwise a note
// and two typed fields ("40, 30, 30") that replace all of the display's panes by fresh columns
// or rows. Which form shows is decided anew from the layout at every refresh; what was typed
// stays while the card lives and is emptied only by a replacement that took place.

#include "engine/window_layout.h"

#include <QWidget>

#include <vector>

namespace panefit {
class LayoutEditorState;
}

namespace panefit::ui {

class BoardButton;
class BoardField;
class KitLabel;
class PercentField;

class BandEditor final : public QWidget {
    Q_OBJECT
public:
    // `state` outlives the editor.
    BandEditor(LayoutEditorState& state, int display, QWidget* parent = nullptr);

    void refresh(const WindowLayout& layout);

    // The grid form is showing.
    bool showsGrid() const { return m_gridForm->isVisibleTo(this); }
    BoardButton* removeButton(bool vertical) const { return vertical ? m_removeColumn : m_removeRow; }
    BoardButton* addButton(bool vertical) const { return vertical ? m_addColumn : m_addRow; }
    // "100" with a single column, else empty: the columns' sizes are typed in the strip.
    KitLabel* columnsText() const { return m_columnsText; }
    const std::vector<PercentField*>& rowFields() const { return m_rowFields; }
    BoardField* typedField(bool vertical) const { return vertical ? m_columns : m_rows; }
    BoardButton* setButton(bool vertical) const { return vertical ? m_setColumns : m_setRows; }

signals:
    // A band or replacement edit cleared the selected pane.
    void selectionCleared();

private:
    QWidget* buildGridForm();
    QWidget* buildTypedForm();
    QWidget* axisRow(const QString& label, bool vertical, QWidget* middle);
    QWidget* commaField(const QString& label, const QString& placeholder, bool vertical);
    void split(bool vertical);
    void refreshSetButtons();

    LayoutEditorState& m_state;
    int m_display;
    QWidget* m_gridForm;
    QWidget* m_typedForm;
    BoardButton* m_removeColumn = nullptr;
    BoardButton* m_addColumn = nullptr;
    BoardButton* m_removeRow = nullptr;
    BoardButton* m_addRow = nullptr;
    KitLabel* m_columnsText = nullptr;
    QWidget* m_rowFieldsBox = nullptr;
    std::vector<PercentField*> m_rowFields;
    BoardField* m_columns = nullptr;
    BoardField* m_rows = nullptr;
    BoardButton* m_setColumns = nullptr;
    BoardButton* m_setRows = nullptr;
};

} // namespace panefit::ui
