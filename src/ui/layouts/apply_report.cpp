/*
 * Shows the outcome of the last apply as a card of painted lines. ApplyReport::setResults has
 * applyReportLines turn the results into the wanted lines, grows or shrinks its list of line
 * widgets to that count, then hands the widgets their lines in order. A line widget keeps its line
 * and paints icon, name and sentence itself, without child widgets. sizeHint and paintEvent use
 * the same fonts, icon frame and gap, so a change to one needs the same change in the other.
 */
#include "ui/layouts/apply_report.h"

#include "ui/kit/object_names.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// The symbols only this pane draws join the kit's set under the same resource folder. Outside
// every namespace, as the resource's initialiser is.
static void initLayoutsSymbols() { Q_INIT_RESOURCE(layouts_symbols); }

namespace panefit::ui {

namespace {
constexpr double iconFrame = 16;
constexpr double symbolSide = 13;
constexpr double gap = 8;

const char* symbolFor(ReportIcon icon)
{
    switch (icon) {
    case ReportIcon::placed: return "checkmark.circle.fill";
    case ReportIcon::refused: return "xmark.octagon.fill";
    case ReportIcon::waiting: return "hourglass";
    case ReportIcon::warning: return "exclamationmark.triangle.fill";
    }
    // Reached by a value that no case names; it gets the warning triangle, as colorFor falls back
    // to the warning's colour.
    return "exclamationmark.triangle.fill";
}

QColor colorFor(ReportIcon icon, const Board::Palette& p)
{
    switch (icon) {
    case ReportIcon::placed: return p.accentType;
    case ReportIcon::refused: return p.error;
    case ReportIcon::waiting: return p.muted;
    case ReportIcon::warning: return p.accentType;
    }
    return p.accentType;
}
} // namespace

ApplyReportLineView::ApplyReportLineView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ApplyReportLineView::setLine(const ApplyReportLine& line)
{
    // An equal line costs neither a relayout nor a repaint, so setResults can pass every line on
    // without comparing.
    if (line == m_line)
        return;
    m_line = line;
    const QString spoken = QString::fromStdString(line.appName + " " + line.sentence);
    // The text is painted, not held by labels, so assistive tools learn it from this name. The
    // tooltip gives the full sentence where painting cuts it short.
    setAccessibleName(spoken);
    setToolTip(QString::fromStdString(line.sentence));
    updateGeometry();
    update();
}

QSize ApplyReportLineView::sizeHint() const
{
    const QFontMetricsF name(Board::bodyMedium());
    const QFontMetricsF sentence(Board::caption());
    const double h = std::max({name.ascent() + name.descent(), sentence.ascent() + sentence.descent(), iconFrame});
    const double w = iconFrame + gap + name.horizontalAdvance(QString::fromStdString(m_line.appName)) + gap
        + sentence.horizontalAdvance(QString::fromStdString(m_line.sentence));
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

// A minimum width of 0 lets a layout make the line narrower than its text; paintEvent then elides.
QSize ApplyReportLineView::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ApplyReportLineView::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    painter.drawPixmap(QPointF((iconFrame - symbolSide) / 2, (h - symbolSide) / 2),
                       tintedSymbol(symbolFor(m_line.icon), symbolSide, colorFor(m_line.icon, p), devicePixelRatioF()));

    // Name and sentence share one baseline, centred on the line.
    const QFont nameFont = Board::bodyMedium();
    const QFont sentenceFont = Board::caption();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sentenceMetrics(sentenceFont);
    // Centres the box from ascent to descent. With h 16, ascent 12 and descent 3 this is (16 + 12
    // - 3) / 2 = 12.5, rounded to 13.
    const double baseline = std::round((h + nameMetrics.ascent() - nameMetrics.descent()) / 2);

    double x = iconFrame + gap;
    // The name is served first and the sentence gets what is left. The lower bound of 0 keeps the
    // elide width from going negative in a very narrow widget.
    const QString name = nameMetrics.elidedText(QString::fromStdString(m_line.appName), Qt::ElideRight,
                                                std::max(0.0, width() - x));
    painter.setFont(nameFont);
    painter.setPen(p.fore);
    painter.drawText(QPointF(x, baseline), name);
    x += nameMetrics.horizontalAdvance(name) + gap;

    const QString sentence = sentenceMetrics.elidedText(QString::fromStdString(m_line.sentence), Qt::ElideRight,
                                                        std::max(0.0, width() - x));
    painter.setFont(sentenceFont);
    painter.setPen(p.muted);
    painter.drawText(QPointF(x, baseline), sentence);
}

void registerLayoutsSymbols()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        initLayoutsSymbols();
    }
}

ApplyReport::ApplyReport(QWidget* parent) : Sheet(QStringLiteral("Last Apply"), std::nullopt, std::nullopt, 5, parent)
{
    registerLayoutsSymbols();
    setObjectName(ui::objectName("layoutEditor", "report"));
}

void ApplyReport::setResults(const std::vector<PaneResult>& results)
{
    const std::vector<ApplyReportLine> wanted = applyReportLines(results);
    // Surplus views leave from the back, so the remaining ones keep their index and the object
    // name made from it. deleteLater acts only once the event loop runs again, hence the hide at
    // once.
    while (m_lines.size() > wanted.size()) {
        ApplyReportLineView* gone = m_lines.back();
        m_lines.pop_back();
        body()->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    while (m_lines.size() < wanted.size()) {
        auto* line = new ApplyReportLineView(this);
        // The size is read before push_back, so the first line is "report.line.0".
        line->setObjectName(ui::objectName("layoutEditor", "report.line." + std::to_string(m_lines.size())));
        addWidget(line);
        m_lines.push_back(line);
    }
    for (std::size_t i = 0; i < wanted.size(); ++i)
        m_lines[i]->setLine(wanted[i]);
}

} // namespace panefit::ui
