#include "ui/layouts/app_picker.h"

#include "model/app_model.h"
#include "model/app_picker_matches.h"
#include "ui/kit/board_button.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"
#include "ui/kit/tokens.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <set>

namespace panefit::ui {

namespace {

constexpr int rowHeight = 28;

} // namespace

AppPicker::AppPicker(AppModel& model, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_model(model), m_scheduler(scheduler), m_catalog(model.platform().workspace, model.locale())
{
    setFixedWidth(260);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("App"));
}

AppPicker::~AppPicker()
{
    m_pendingOpen.cancel();
    delete m_popup;
}

void AppPicker::setCurrent(std::optional<AppRef> current)
{
    if (current == m_current)
        return;
    m_current = std::move(current);
    update();
}

QIcon AppPicker::iconFor(const std::optional<AppRef>& app)
{
    if (!app)
        return {};
    const QString key = QString::fromStdString(app->bundleID);
    if (auto it = m_icons.find(key); it != m_icons.end())
        return *it;
    QIcon icon;
    if (const std::optional<std::string> name = m_catalog.icon(app)) {
        const QString text = QString::fromStdString(*name);
        icon = text.startsWith(QLatin1Char('/')) ? QIcon(text) : QIcon::fromTheme(text);
    }
    m_icons.insert(key, icon);
    return icon;
}

void AppPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Board::Palette& p = paletteOf(this);
    fillShape(painter, rect(), 0, p.raised);
    strokeInside(painter, rect(), 5, p.control, 1);
    double x = 8;
    const QIcon icon = iconFor(m_current);
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(8, (height() - 16) / 2, 16, 16));
        x += 16 + 7;
    }
    painter.setFont(Board::body());
    painter.setPen(m_current ? p.fore : p.muted);
    const QString text = m_current ? QString::fromStdString(m_current->name) : QStringLiteral("Choose an app\u2026");
    const QRectF line(x, 0, width() - x - 8 - 14, height());
    painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(Board::body()).elidedText(text, Qt::ElideRight, line.width()));
    painter.drawPixmap(QPointF(width() - 8 - 10, (height() - 10) / 2.0),
                       tintedSymbol("chevron.up.chevron.down", 10, p.muted, devicePixelRatioF()));
}

void AppPicker::mousePressEvent(QMouseEvent*) { openPopup(); }

void AppPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_model.pendingAppPicker())
        return;
    m_model.setPendingAppPicker(false);
    // Half a second later, once the window has settled; a picker gone by then opens nothing.
    m_pendingOpen = m_scheduler.schedule(std::chrono::milliseconds(500), [self = QPointer<AppPicker>(this)] {
        if (self)
            self->openPopup();
    });
}

void AppPicker::buildPopup()
{
    m_popup = new QFrame(nullptr, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("appPickerPopup"));
    applyScheme(m_popup, schemeOf(this));
    m_popup->setFixedWidth(320);
    const Board::Palette& palette = paletteOf(this);
    const auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
    // The popup is a card of its own: the sheet's face, the rows padded, the highlight a light
    // wash of the accent under ordinary type.
    m_popup->setStyleSheet(
        QStringLiteral("QFrame#appPickerPopup { background: %1; border: 1px solid %2; }"
                       "QLineEdit { background: transparent; color: %3; }"
                       "QListWidget { background: %1; color: %3; outline: 0; }"
                       "QListWidget::item { padding-left: 10px; padding-right: 10px; border: 0; }"
                       "QListWidget::item:selected { background: %4; color: %3; }")
            .arg(css(palette.sheet), css(palette.edge), css(palette.fore), css(withOpacity(palette.accent, 0.18))));
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(m_popup);
    glass->setPixmap(tintedSymbol("magnifyingglass", 14, paletteOf(this).muted, devicePixelRatioF()));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(m_popup);
    m_search->setPlaceholderText(QStringLiteral("Search apps"));
    m_search->setFrame(false);
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);
    auto divider = [&] {
        auto* line = new QFrame(m_popup);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, paletteOf(this).hairline);
        line->setPalette(pal);
        column->addWidget(line);
    };
    divider();
    m_list = new QListWidget(m_popup);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(18, 18));
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list);
    divider();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 8, 10, 8);
    buttons->setSpacing(8);
    auto* other = new BoardButton(QStringLiteral("Other App\u2026"), BoardButton::Kind::secondary, m_popup);
    buttons->addWidget(other);
    buttons->addStretch(1);
    m_leaveEmpty = new BoardButton(QStringLiteral("Leave Empty"), BoardButton::Kind::secondary, m_popup);
    buttons->addWidget(m_leaveEmpty);
    column->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        refill();
        setHighlight(0);
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < m_matches.size())
            pick(m_matches[static_cast<std::size_t>(row)]);
    });
    connect(other, &QAbstractButton::clicked, this, [this] {
        closePopup();
        chooseFromDisk();
    });
    connect(m_leaveEmpty, &QAbstractButton::clicked, this, [this] { pick(std::nullopt); });
}

void AppPicker::openPopup()
{
    if (!m_popup)
        buildPopup();
    m_running = m_catalog.running();
    m_leaveEmpty->setVisible(m_current.has_value());
    m_search->clear();
    refill();
    setHighlight(0);
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height() + 4)));
    m_popup->show();
    m_search->setFocus(Qt::PopupFocusReason);
}

void AppPicker::closePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool AppPicker::isOpen() const { return m_popup && m_popup->isVisible(); }

void AppPicker::refill()
{
    m_matches = pickerMatches(m_running, m_catalog.installed(), m_search->text().toStdString());
    std::set<std::string> runningIDs;
    for (const AppRef& a : m_running)
        runningIDs.insert(a.bundleID);
    m_list->clear();
    for (const AppRef& a : m_matches) {
        QString text = QString::fromStdString(a.name);
        if (runningIDs.contains(a.bundleID))
            text += QStringLiteral("   running");
        if (m_current && m_current->bundleID == a.bundleID)
            text += QStringLiteral("   \u2713");
        auto* item = new QListWidgetItem(iconFor(a), text, m_list);
        item->setSizeHint(QSize(0, rowHeight));
    }
    if (m_matches.empty()) {
        auto* note = new QListWidgetItem(QStringLiteral("No app matches \u201C") + m_search->text() + QStringLiteral("\u201D"),
                                         m_list);
        note->setFlags(Qt::NoItemFlags);
        note->setSizeHint(QSize(0, rowHeight));
    }
    const int rows = std::max<int>(static_cast<int>(m_matches.size()), 1);
    m_list->setFixedHeight(std::min(rows * rowHeight, 10 * rowHeight));
}

void AppPicker::setHighlight(int index)
{
    m_highlighted = index;
    if (index >= 0 && static_cast<std::size_t>(index) < m_matches.size()) {
        m_list->setCurrentRow(index);
        m_list->scrollToItem(m_list->item(index), QAbstractItemView::PositionAtCenter);
    } else {
        m_list->setCurrentRow(-1);
    }
}

bool AppPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int count = static_cast<int>(m_matches.size());
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down: setHighlight(movedHighlight(m_highlighted, 1, count)); return true;
    case Qt::Key_Up: setHighlight(movedHighlight(m_highlighted, -1, count)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a highlighted match Return does nothing: the pane keeps its application.
        if (std::optional<AppRef> app = returnChoice(m_matches, m_highlighted))
            pick(std::move(app));
        return true;
    case Qt::Key_Escape: closePopup(); return true;
    default: return false;
    }
}

void AppPicker::pick(std::optional<AppRef> app)
{
    closePopup();
    if (choose)
        choose(std::move(app));
}

std::optional<AppRef> AppPicker::installedEntry(const std::optional<AppRef>& picked, const std::vector<AppRef>& installed)
{
    if (!picked)
        return std::nullopt;
    for (const AppRef& a : installed) {
        if (a.bundleID == picked->bundleID)
            return a;
    }
    return std::nullopt;
}

void AppPicker::chooseFromDisk()
{
    const QString file = QFileDialog::getOpenFileName(window(), QString(), QStringLiteral("/usr/share/applications"),
                                                      QStringLiteral("Applications (*.desktop)"));
    if (file.isEmpty())
        return;
    if (std::optional<AppRef> app = installedEntry(m_catalog.ref(file.toStdString()), m_catalog.installed())) {
        if (choose)
            choose(std::move(app));
    }
}

} // namespace panefit::ui
