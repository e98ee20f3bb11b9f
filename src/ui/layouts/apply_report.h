#pragma once

// The "Last Apply" card of the layout editor: one line per pane of the last apply that had
// something to do, each with a status icon, the application's name and what happened to it.
// Empty panes leave no line. The host shows the card only for the layout the results belong to;
// new results update the lines in place.
//
//   [icon in 16] 8 Name (bodyMedium, fore) 8 sentence (caption, muted, one line) ...

#include "model/apply_report_text.h"
#include "ui/kit/sheet.h"

#include <vector>

namespace panefit::ui {

// Adds the pane's own symbols ("hourglass") to the kit's set; once is enough, more is harmless.
void registerLayoutsSymbols();

// One line of the report, painted whole.
class ApplyReportLineView final : public QWidget {
    Q_OBJECT
public:
    explicit ApplyReportLineView(QWidget* parent = nullptr);

    void setLine(const ApplyReportLine& line);
    const ApplyReportLine& line() const { return m_line; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApplyReportLine m_line;
};

class ApplyReport final : public Sheet {
    Q_OBJECT
public:
    explicit ApplyReport(QWidget* parent = nullptr);

    void setResults(const std::vector<PaneResult>& results);
    const std::vector<ApplyReportLineView*>& lines() const { return m_lines; }

private:
    std::vector<ApplyReportLineView*> m_lines;
};

} // namespace panefit::ui
