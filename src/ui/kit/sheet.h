#pragma once

// The card the settings pages are built from: a square `sheet` face outlined by a 1-px `edge`
// line inside it, a head with the kicker in tracked capitals (and an optional dimension at the
// trailing edge and an optional note below), then the body with its children.
//
//   +--------------------------------------------------+
//   | 16  KICKER (12)  ......  dimension  16           |  13 px above the head, 3 between lines
//   | 16  note, wrapping                  16           |  11 px below the head
//   | 16  body children, `spacing` apart  16           |  14 px below the body
//   +--------------------------------------------------+

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace panefit::ui {

class KickerText;
class KitLabel;

class Sheet : public QWidget {
    Q_OBJECT
public:
    Sheet(const QString& kicker, std::optional<QString> note = std::nullopt, std::optional<QString> dimension = std::nullopt,
          double spacing = 12, QWidget* parent = nullptr);

    // Adds a child to the body (leading-aligned rows stretch to the card's width).
    void addWidget(QWidget* widget);
    QVBoxLayout* body() const { return m_body; }
    KickerText* kicker() const { return m_kicker; }
    KitLabel* note() const { return m_note; }
    KitLabel* dimension() const { return m_dimension; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
    KickerText* m_kicker;
    KitLabel* m_note = nullptr;
    KitLabel* m_dimension = nullptr;
};

// A thin rule between rows: 1 px of `hairline` with 2 px of space above and below.
class SheetRule : public QWidget {
    Q_OBJECT
public:
    explicit SheetRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace panefit::ui
