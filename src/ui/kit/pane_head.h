#pragma once

// The head of a settings page: "SETTINGS" with the saved stamp at the trailing edge, the page
// title in big condensed capitals, and a 3-px rule in `fore`.
//
//   SETTINGS  .................  [ SAVED ]
//   GENERAL                                   (9 px between the three lines)
//   ======================================

#include <QWidget>

namespace panefit::ui {

class KitLabel;
class Tween;

// "SAVED" in a 1-px `accentType` box. Hidden, it keeps its place and is silent to accessibility;
// showing and hiding fade over 0.16 s.
class SavedStamp : public QWidget {
    Q_OBJECT
public:
    explicit SavedStamp(QWidget* parent = nullptr);

    void setShowing(bool showing, bool animate = true);
    bool isShowing() const { return m_showing; }
    double opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showing = false;
    Tween* m_fade;
};

class PaneHead : public QWidget {
    Q_OBJECT
public:
    PaneHead(const QString& title, bool saved = false, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSaved(bool saved, bool animate = true);
    SavedStamp* stamp() const { return m_stamp; }
    KitLabel* title() const { return m_title; }

private:
    KitLabel* m_title;
    SavedStamp* m_stamp;
};

} // namespace panefit::ui
