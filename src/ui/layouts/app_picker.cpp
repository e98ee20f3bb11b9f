/*
 * Shows the chosen application in a field and offers a searchable popup for changing it. The popup
 * is built on first opening; openPopup then takes the running applications, refills the list,
 * places the window and sets the highlight. m_matches backs the list row for row, so a row number
 * is checked against it before it is used as a choice. Keys, clicks and the Leave Empty button end
 * in pick, while a file chosen from disk is first matched to an installed entry. Both routes
 * report through the choose callback, and the field changes only when setCurrent is called.
 */
#include "ui/layouts/app_picker.h"

#include "model/app_model.h"
#include "model/app_picker_matches.h"
#include "ui/kit/board_button.h"
#include "ui/kit/paint.h"
#include "ui/kit/popup_fit.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/scroll_into_view.h"
#include "ui/kit/symbols.h"
#include "ui/kit/tokens.h"
#include "ui/layouts/app_icon_cache.h"

#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace panefit::ui {

namespace {

constexpr int rowHeight = 28;
constexpr int mostRows = 10; // the list scrolls past these
constexpr int popupWidth = 320;
constexpr int popupGap = 4; // between the control and its popup
constexpr double rowPadding = 10; // left and right of a row's content
constexpr double rowSpacing = 8;  // between the parts of a row
constexpr double minSpacer = 6;   // the least room between the name and the trailing parts
constexpr double iconSize = 18;
constexpr double checkSize = 12;

// Shared by the measuring in pickerRowParts and the drawing in the delegate, so the reserved width
// fits the drawn text.
const QString runningText = QStringLiteral("running");

// What a list row carries besides its name and icon.
enum RowRole { runningRole = Qt::UserRole, checkedRole, noteRole };

// Draws a list row: the highlight as a light wash of the accent, the icon (or the dashed
// application symbol), the name, and "running" and the check mark laid out at the trailing edge.
// There is no hover look.
class PickerRowDelegate final : public QStyledItemDelegate {
public:
    PickerRowDelegate(const Board::Palette& palette, QObject* parent) : QStyledItemDelegate(parent), m_palette(palette) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for many rows, so font, pen and render hints are restored on
        // both ways out.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        // The note shown for an empty result returns early: it gets no highlight, icon or trailing
        // parts, and its text may use the full padded width.
        if (index.data(noteRole).toBool()) {
            painter->setFont(Board::caption());
            painter->setPen(m_palette.muted);
            const QRectF line = row.adjusted(rowPadding, 0, -rowPadding, 0);
            painter->drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              QFontMetricsF(Board::caption()).elidedText(text, Qt::ElideRight, line.width()));
            painter->restore();
            return;
        }
        // setHighlight makes its row the list's current one, which also selects it, so the
        // selected state is the highlight.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(row, withOpacity(m_palette.accent, 0.18));
        const bool running = index.data(runningRole).toBool();
        const bool checked = index.data(checkedRole).toBool();
        const PickerRowParts parts = pickerRowParts(row, running, checked);
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, parts.icon.toAlignedRect());
        else
            painter->drawPixmap(parts.icon.topLeft(), tintedSymbol("app.dashed", iconSize, m_palette.fore, ratio));
        painter->setFont(option.font);
        painter->setPen(m_palette.fore);
        painter->drawText(parts.name, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetricsF(option.font).elidedText(text, Qt::ElideRight, parts.name.width()));
        if (running) {
            painter->setFont(Board::caption());
            painter->setPen(m_palette.muted);
            painter->drawText(parts.running, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, runningText);
        }
        if (checked)
            painter->drawPixmap(parts.check.topLeft(), tintedSymbol("checkmark", checkSize, m_palette.fore, ratio));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight}; }

private:
    Board::Palette m_palette;
};

} // namespace

// Fixed parts are placed first and the name gets the remainder. In a row from 0 to 320 with both
// marks and a "running" width of 40, the icon takes 10 to 28, the check mark 298 to 310 and
// "running" 250 to 290. The trailing edge is then 242, so the name spans 36 to 228.
PickerRowParts pickerRowParts(const QRectF& row, bool running, bool checked)
{
    const double middle = row.center().y();
    const auto centred = [&](double left, double width, double height) {
        return QRectF(left, middle - height / 2, width, height);
    };
    PickerRowParts parts;
    parts.icon = centred(row.left() + rowPadding, iconSize, iconSize);
    // From the trailing edge inwards: the check mark, then "running".
    double trailing = row.right() - rowPadding;
    if (checked) {
        parts.check = centred(trailing - checkSize, checkSize, checkSize);
        trailing -= checkSize + rowSpacing;
    }
    if (running) {
        const QFontMetricsF caption(Board::caption());
        // Rounded up so that a fractional text width still fits its rectangle.
        const double width = std::ceil(caption.horizontalAdvance(runningText));
        parts.running = centred(trailing - width, width, caption.height());
        trailing -= width + rowSpacing;
    }
    const double nameLeft = parts.icon.right() + rowSpacing;
    // In a row too narrow for its parts the name gets zero width instead of a negative one, which
    // would give an invalid rectangle.
    const double nameRight = std::max(nameLeft, trailing - rowSpacing - minSpacer);
    parts.name = QRectF(nameLeft, row.top(), nameRight - nameLeft, row.height());
    return parts;
}

AppPicker::AppPicker(AppModel& model, Scheduler& scheduler, AppIconCache& icons, QWidget* parent)
    : QWidget(parent), m_model(model), m_scheduler(scheduler), m_catalog(model.platform().workspace, model.locale()),
      m_icons(icons)
{
    setFixedWidth(260);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("App"));
}

AppPicker::~AppPicker()
{
    // The popup was created without a parent, so Qt does not delete it along with the picker. The
    // delayed opening is cancelled first, so it cannot build or show a popup during teardown.
    m_pendingOpen.cancel();
    delete m_popup;
}

void AppPicker::setCurrent(std::optional<AppRef> current)
{
    // An unchanged application causes no repaint.
    if (current == m_current)
        return;
    m_current = std::move(current);
    update();
}

void AppPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Board::Palette& p = paletteOf(this);
    fillShape(painter, rect(), 0, p.raised);
    strokeInside(painter, rect(), 5, p.control, 1);
    double x = 8;
    const QIcon icon = m_icons.icon(m_current);
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(8, (height() - 16) / 2, 16, 16));
        x += 16 + 7;
    }
    painter.setFont(Board::body());
    painter.setPen(m_current ? p.fore : p.muted);
    const QString text = m_current ? QString::fromStdString(m_current->name) : QStringLiteral("Choose an app\u2026");
    // The name ends 22 pixels before the right edge: an 8 pixel margin and 14 for the chevron with
    // its gap. With an icon the text starts at 31, which leaves 207 of the 260 pixels; longer
    // names are elided.
    const QRectF line(x, 0, width() - x - 8 - 14, height());
    painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(Board::body()).elidedText(text, Qt::ElideRight, line.width()));
    painter.drawPixmap(QPointF(width() - 8 - 10, (height() - 10) / 2.0),
                       tintedSymbol("chevron.up.chevron.down", 10, p.muted, devicePixelRatioF()));
    if (hasFocus())
        drawFocusRing(painter, rect(), 5, p);
}

void AppPicker::mousePressEvent(QMouseEvent*) { openPopup(); }

void AppPicker::keyPressEvent(QKeyEvent* event)
{
    // Keys that do not open the popup go on to QWidget, so its default handling still applies.
    if (!openOnKey(*event, [this] { openPopup(); }))
        QWidget::keyPressEvent(event);
}

void AppPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_model.pendingAppPicker())
        return;
    // The request is cleared before the delay starts, so showing the control again in the meantime
    // does not schedule a second opening.
    m_model.setPendingAppPicker(false);
    // Half a second later, once the window has settled; a picker gone by then opens nothing.
    m_pendingOpen = m_scheduler.schedule(std::chrono::milliseconds(500), [self = QPointer<AppPicker>(this)] {
        if (self)
            self->openPopup();
    });
}

// Runs once, from the first openPopup. Until then m_popup, m_search, m_list and m_leaveEmpty are
// null, and so are the accessors that return them.
void AppPicker::buildPopup()
{
    // A parentless Qt::Popup is a window of its own, able to extend past the editor's edges. It
    // has no parent widget to take a scheme from, so the control's scheme is applied to it
    // explicitly.
    m_popup = new QFrame(nullptr, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("appPickerPopup"));
    applyScheme(m_popup, schemeOf(this));
    m_popup->setFixedWidth(popupWidth);
    const Board::Palette& palette = paletteOf(this);
    const auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
    // The popup is a card of its own on the sheet's face; its rows draw themselves.
    m_popup->setStyleSheet(QStringLiteral("QFrame#appPickerPopup { background: %1; border: 1px solid %2; }"
                                          "QLineEdit { background: transparent; color: %3; }"
                                          "QListWidget { background: %1; color: %3; outline: 0; }")
                               .arg(css(palette.sheet), css(palette.edge), css(palette.fore)));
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
    // The filter sees the field's keys before the field does, so the arrows can move the list's
    // highlight while the typing focus stays here.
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
    m_list->setItemDelegate(new PickerRowDelegate(palette, m_list));
    m_list->installEventFilter(this);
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

    // The old highlight refers to a row of the previous results, so each change of the text starts
    // again at the first match.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        refill();
        setHighlight(0);
    });
    // The list's own keys (Page Up, Home…) move the highlight that Return picks too.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row can be -1 when the list has no current item, and the note row has no entry in
        // m_matches; neither may become the highlight.
        if (row >= 0 && static_cast<std::size_t>(row) < m_matches.size())
            m_highlighted = row;
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < m_matches.size())
            pick(m_matches[static_cast<std::size_t>(row)]);
    });
    // The popup is hidden before the file dialog opens, because an open popup would keep hold of
    // mouse and keyboard input.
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
    // Taken once per opening, so searching filters a steady set of running applications. It must
    // be set before the search field is cleared, since clearing old text triggers a refill at
    // once.
    m_running = m_catalog.running();
    m_leaveEmpty->setVisible(m_current.has_value());
    // Back to ten rows, 280 pixels, because the previous placement may have lowered the limit for
    // a smaller space.
    m_listRoom = mostRows * rowHeight;
    m_search->clear();
    // Clearing an already empty field emits no textChanged, so the refill cannot be left to that
    // signal.
    refill();
    // The popup stands by its control: one scrolled out of view (a request that opens the
    // picker once the window is up) is brought into view first.
    scrollIntoView(*this);
    placePopupOnScreen();
    setHighlight(0);
    m_popup->show();
    m_search->setFocus(Qt::PopupFocusReason);
}

void AppPicker::closePopup()
{
    if (m_popup)
        m_popup->hide();
}

void AppPicker::placePopupOnScreen()
{
    m_popup->setFixedWidth(popupWidth);
    m_popup->adjustSize();
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = this->screen();
    if (!screen) {
        // With no screen to fit into, the popup simply goes below the control. QRect::bottom() is
        // the last row inside the rectangle, hence the extra 1: a control at y 100 and 28 high has
        // bottom 127, and the popup starts at 132.
        m_popup->move(anchor.left(), anchor.bottom() + 1 + popupGap);
        return;
    }
    // Only the list gives up height, a row at a time; the search field and the buttons stay whole.
    const int list = m_list->minimumHeight();
    // setFixedHeight in refill also set the list's minimum height, so list is its wanted height
    // and chrome is what the popup needs around it. If the popup is 370 high with a 280 list,
    // chrome is 90; a placed height of 258 then leaves 168 for the list, or six rows.
    const int chrome = m_popup->height() - list;
    const QRect placed = placePopup(screen->availableGeometry(), anchor, popupGap,
                                    {m_popup->size(), chrome + std::min(list, rowHeight), rowHeight});
    // Kept while the popup is open, so a search that finds more rows does not push it off again.
    m_listRoom = std::max(placed.height() - chrome, 0);
    m_list->setFixedHeight(std::min(list, m_listRoom));
    m_popup->setFixedWidth(placed.width());
    m_popup->adjustSize();
    m_popup->move(placed.topLeft());
    // Remembered for fitPopupToList, which must know which edge touches the control.
    m_popupAbove = placed.top() < anchor.top();
}

void AppPicker::fitPopupToList()
{
    // The edge that faces the control stays where it is.
    const QRect before = m_popup->geometry();
    m_popup->adjustSize();
    // Resizing keeps the top left corner, which is right for a popup below its control. One above
    // must move so its bottom stays put: from top 100 and height 370, shrinking to 146 moves the
    // top to 324.
    if (m_popupAbove)
        m_popup->move(before.left(), before.top() + before.height() - m_popup->height());
}

bool AppPicker::isOpen() const { return m_popup && m_popup->isVisible(); }

// Needs m_running and m_listRoom to be set already. It replaces the matches and the rows together
// but leaves m_highlighted alone, so callers follow it with setHighlight.
void AppPicker::refill()
{
    m_matches = pickerMatches(m_running, m_catalog.installed(), m_search->text().toStdString());
    std::set<std::string> runningIDs;
    for (const AppRef& a : m_running)
        runningIDs.insert(a.bundleID);
    m_list->clear();
    for (const AppRef& a : m_matches) {
        // Passing m_list to the constructor appends the item and gives the list ownership, so rows
        // follow the order of m_matches and clear() deletes them.
        auto* item = new QListWidgetItem(m_icons.icon(a), QString::fromStdString(a.name), m_list);
        item->setData(runningRole, runningIDs.contains(a.bundleID));
        item->setData(checkedRole, m_current && m_current->bundleID == a.bundleID);
        item->setSizeHint(QSize(0, rowHeight));
    }
    if (m_matches.empty()) {
        auto* note = new QListWidgetItem(QStringLiteral("No app matches \u201C") + m_search->text() + QStringLiteral("\u201D"),
                                         m_list);
        // Without flags the note can be neither selected nor made a choice.
        note->setFlags(Qt::NoItemFlags);
        note->setData(noteRole, true);
        note->setSizeHint(QSize(0, rowHeight));
    }
    // The note counts as one row, so an empty result keeps a height of 28. Three matches give 84,
    // and 25 would give 700 but stop at m_listRoom.
    const int rows = std::max<int>(static_cast<int>(m_matches.size()), 1);
    m_list->setFixedHeight(std::min(rows * rowHeight, m_listRoom));
    // A window keeps its size when its content shrinks: without this a search that finds fewer
    // rows would leave them spread over the popup's old height.
    if (isOpen())
        fitPopupToList();
}

// The index is stored even when no match stands behind it, as with 0 after an empty search; the
// list then shows no current row. For a valid index, setCurrentRow may report back through
// currentRowChanged, which stores the same number again.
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
    // The search field and the list take the same keys, so the list is no dead end after a Tab.
    if ((watched != m_search && watched != m_list) || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int count = static_cast<int>(m_matches.size());
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true consumes the key, so the list does not also move its own current row on an
    // arrow. Other keys return false and reach the focused widget, which keeps typing and Page
    // Down working.
    switch (key->key()) {
    case Qt::Key_Down: setHighlight(movedHighlight(m_highlighted, 1, count)); return true;
    case Qt::Key_Up: setHighlight(movedHighlight(m_highlighted, -1, count)); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Return that opened the popup picks nothing.
        if (key->isAutoRepeat())
            return true;
        // Without a highlighted match Return does nothing: the pane keeps its application.
        if (std::optional<AppRef> app = returnChoice(m_matches, m_highlighted))
            pick(std::move(app));
        return true;
    case Qt::Key_Escape: closePopup(); return true;
    default: return false;
    }
}

// An empty value means the pane is to have no application. The popup is hidden before the callback
// runs, and the callback is tested because calling an empty std::function throws. m_current stays
// as it is until the owner calls setCurrent.
void AppPicker::pick(std::optional<AppRef> app)
{
    closePopup();
    if (choose)
        choose(std::move(app));
}

// Entries are compared by bundle identifier alone, and the catalogue's own record is returned
// instead of the picked one, so its other fields come from the installed list.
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
    // A cancelled dialog returns an empty string and leaves the pane as it was.
    if (file.isEmpty())
        return;
    // An entry that is not installed ends here without a callback. Passing the empty result on
    // would be the same message as Leave Empty.
    if (std::optional<AppRef> app = installedEntry(m_catalog.ref(file.toStdString()), m_catalog.installed())) {
        if (choose)
            choose(std::move(app));
    }
}

} // namespace panefit::ui
