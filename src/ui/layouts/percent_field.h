#pragma once

// A fraction of a display typed as a whole percent: an optional label, a small box and "%". The
// box shows the value rounded to a whole percent and is rewritten whenever the value changes;
// Return hands the typed percent, as a fraction clamped to 0...1, to `commit` (unreadable text,
// "nan" included, commits nothing and stays as typed). Focus loss commits nothing.

#include <QWidget>

#include <functional>
#include <optional>

namespace panefit::ui {

class BoardField;

class PercentField final : public QWidget {
    Q_OBJECT
public:
    PercentField(const QString& label, int width = 44, QWidget* parent = nullptr);

    // Rewrites the box when the value differs from the one shown last (or none was shown yet).
    void setValue(double fraction);
    void setFieldEnabled(bool enabled);
    BoardField* box() const { return m_box; }

    std::function<void(double)> commit;

private:
    BoardField* m_box;
    std::optional<double> m_value;
};

} // namespace panefit::ui
