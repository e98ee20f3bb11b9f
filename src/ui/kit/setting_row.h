#pragma once

// The two ways of placing a setting's label (and its hint) with its control. SettingRow puts the
// control at the trailing edge, sized first, and wraps the label beside it, the two aligned on
// their first text baselines. StackedRow puts the control below the label, across the full width.
//
//   SettingRow:  label (bodyMedium, wraps) ......18...... [control]
//                hint (caption, muted)             2 px between label and hint
//   StackedRow:  label / hint, then 7 px, then the control at the leading edge

#include <QWidget>

#include <optional>

namespace panefit::ui {

class KitLabel;

// A hint line: "[[...]]" markup becomes a key sentence (caps of size 10, 3 px between lines);
// other text is a plain caption. Coloured `muted`.
QWidget* makeHintText(const QString& text, QWidget* parent = nullptr);

// Where a control's first text baseline lies below its top, for baseline alignment in rows.
double controlBaseline(const QWidget* control);

// What both rows hold: the label, the optional hint and the control.
class LabelledRow : public QWidget {
    Q_OBJECT
public:
    KitLabel* label() const { return m_label; }
    QWidget* hint() const { return m_hint; }
    QWidget* control() const { return m_control; }

protected:
    LabelledRow(QWidget* control, QWidget* parent) : QWidget(parent), m_control(control) {}

    KitLabel* m_label = nullptr;
    QWidget* m_hint = nullptr;
    QWidget* m_control;
};

class SettingRow : public LabelledRow {
    Q_OBJECT
public:
    SettingRow(const QString& label, std::optional<QString> hint, QWidget* control, QWidget* parent = nullptr);
};

class StackedRow : public LabelledRow {
    Q_OBJECT
public:
    StackedRow(const QString& label, std::optional<QString> hint, QWidget* control, QWidget* parent = nullptr);
};

} // namespace panefit::ui
