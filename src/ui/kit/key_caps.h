#pragma once

// Key combinations drawn as rows of key caps, one cap per modifier and one for the key. People
// read Linux names on the modifier caps (Ctrl, Alt, Shift, Super); other keys keep their names
// and glyphs (Space, F12, ←, ⌫). A row is built from a combination's parts, or from the glyph
// text inside "[[...]]" markup, never by turning one into the other. Without a combination it
// shows a dimmed placeholder word. On the `ink` ground (surfaces that stay dark) caps are chalk.
//
//   +--------------+
//   | 4 | label | 4 |   1 px above, 2 below; inner frame at least 1.5 x size square
//   +--==========--+   the key base: 1 px, 4 px in from each side, 1 px above the bottom

#include "engine/key_combo.h"
#include "ui/kit/tokens.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace panefit::ui {

// The label a person reads for one part of a combination: the four modifier glyphs become
// "Ctrl", "Alt", "Shift" and "Super"; every other part is returned as it is.
QString capLabel(const QString& part);
// The one function from a combination to the labels of its caps, modifiers first.
QStringList displayParts(const KeyCombo& combo);
// The combination as one line of text for people: the labels joined by "+" ("Ctrl+Alt+←").
QString displayText(const KeyCombo& combo);

// Splits the glyph text of a "[[...]]" span into caps: each modifier glyph (⌃ ⌥ ⇧ ⌘) is a cap of
// its own, in the order written; white space is skipped; every other character, wherever it
// stood, goes in order into one last cap. Returns the glyphs as written (see capLabel).
QStringList splitGlyphs(const QString& glyphs);

// The sixteen labels that are key symbols rather than key names: drawn larger, proportional.
const QStringList& keyGlyphs();
bool isKeyGlyph(const QString& label);

// The font a cap's label is set in for a row of `size`: glyphs in Inter Medium at size + 3 (a
// face that has the glyph: DejaVu Sans for ⌤), key names in JetBrains Mono SemiBold at size + 1.
QFont keyCapFont(const QString& label, double size);

// A row of caps drawn straight into a painter, for surfaces that are not widgets (menu rows):
// the same geometry and colours as KeyCaps. `origin` is the row's top-left corner; the row is
// keyCapRowSize() big.
QSizeF keyCapRowSize(const QStringList& labels, double size);
void paintKeyCapRow(QPainter& painter, QPointF origin, const QStringList& labels, double size, bool onInk,
                    const Board::Palette& palette);

class KeyCaps : public QWidget {
    Q_OBJECT
public:
    enum class Ground { page, ink };

    // A recorded or preset combination; none shows the placeholder.
    explicit KeyCaps(std::optional<KeyCombo> combo, double size = 12, const QString& placeholder = QStringLiteral("None"),
                     Ground ground = Ground::page, QWidget* parent = nullptr);
    // The caps of a "[[...]]" span's glyph text; never the placeholder (empty text draws nothing).
    static KeyCaps* fromGlyphs(const QString& glyphs, double size, QWidget* parent = nullptr);

    void setCombo(std::optional<KeyCombo> combo);
    // The cap labels as drawn, or none when the placeholder shows.
    const std::optional<QStringList>& labels() const { return m_labels; }
    // Each cap's rectangle in widget coordinates.
    std::vector<QRectF> capRects() const;
    double capSize() const { return m_size; }
    Ground ground() const { return m_ground; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyCaps(std::optional<QStringList> labels, double size, const QString& placeholder, Ground ground, QWidget* parent);
    void refresh();

    std::optional<QStringList> m_labels;
    double m_size;
    QString m_placeholder;
    Ground m_ground;
};

} // namespace panefit::ui
