#pragma once

// Picks one of a few named values: tracked capital segments on a raised plate (6-px corners,
// `control` outline, 2 px inside), the selected one on an accent fill (4-px corners). 1 x 14 px
// dividers stand between segments, hidden beside the selected one. It keeps its natural size.
// A click reports picked(index), also for the selected segment; a selection that matches no
// option (-1) highlights nothing. Each segment is a button named by its title as given.
//
//   [ 2 | 12 LIGHT 12 | 12 DARK 12 | 2 ]     6 px above and below each title

#include <QWidget>

#include <vector>

class QAbstractButton;

namespace panefit::ui {

class BoardSegmented : public QWidget {
    Q_OBJECT
public:
    BoardSegmented(const QString& name, const QStringList& titles, int selected, QWidget* parent = nullptr);

    int selected() const { return m_selected; }
    // Shows a selection written elsewhere (-1: none); emits nothing.
    void setSelected(int index);
    QAbstractButton* segment(int index) const;
    int count() const { return static_cast<int>(m_segments.size()); }
    // Whether the divider before segment `index` (1...count-1) shows.
    bool dividerVisible(int index) const;

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void nameParts();

    std::vector<QAbstractButton*> m_segments;
    int m_selected;
};

} // namespace panefit::ui
