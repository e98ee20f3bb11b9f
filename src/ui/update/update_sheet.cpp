/*
 * Draws the update session as a fixed masthead above a column that belongs to the current stage. A
 * change of stage, notes or other content makes rebuild() throw the column away and build it anew,
 * while progress figures go through refreshProgress() into the existing bar and line. Height runs
 * separately: rebuild() gives a tween its target, and followHeight() turns its steps into the
 * widget's fixed height and a signal. Presses and keys end in the session's callbacks, which the
 * sheet reads at the moment of the press.
 */
#include "ui/update/update_sheet.h"

#include "ui/desktop_services.h"
#include "ui/kit/animation.h"
#include "ui/kit/board_button.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/linked_text.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/object_names.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/scheme.h"
#include "ui/kit/scroll_fade.h"
#include "ui/kit/sheet.h"
#include "ui/update/update_sheet_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace panefit::ui {

using Kind = UpdateSession::StageKind;
using Field = UpdateSession::Field;

namespace {

// A filled bar of a fixed height across its row: the masthead's accent rule and the head's rule.
class Rule : public QWidget {
public:
    // The colour is a pointer to a palette member, looked up at each paint, so the bar follows the
    // palette in force. A fixed colour wins over it. The pointer may be null only when a fixed
    // colour is given, as for the accent rule under the masthead.
    Rule(int height, QColor Board::Palette::*colour, std::optional<QColor> fixed, QWidget* parent)
        : QWidget(parent), m_colour(colour), m_fixed(fixed)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), m_fixed ? *m_fixed : paletteOf(this).*m_colour);
    }

private:
    QColor Board::Palette::*m_colour;
    std::optional<QColor> m_fixed;
};

class InkBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Board::ink()); }
};

KitLabel* sentence(const QString& text, TypeStep step, Ink ink, QWidget* parent)
{
    auto* label = new KitLabel(text, step, ink, parent);
    label->setWordWrap(true);
    return label;
}

// Only web pages are opened from the notes: they come from the network.
void openWebLink(DesktopServices& desktop, const QString& link)
{
    // Strict parsing rejects malformed addresses instead of repairing them. A link that is not
    // http or https, or has no host, is dropped silently: a file: or mailto: link in the notes
    // does nothing.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        desktop.openUrl(url);
}

} // namespace

UpdateSheet::UpdateSheet(UpdateSession& session, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), m_session(session), m_desktop(desktop)
{
    setObjectName(QStringLiteral("updateSheet"));
    m_grid = new DraftingGrid(28, this);
    // The grid covers the whole sheet, so it must let mouse events through to whatever lies with
    // it.
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(masthead());
    layout->addWidget(new Rule(2, nullptr, Board::accent(), this));
    // The tween has to exist and be connected before the first rebuild(), which reads its target
    // and may start it. Observing begins after that, once there is a column to update.
    m_height = new Tween(this, 0);
    connect(m_height, &Tween::stepped, this, &UpdateSheet::followHeight);
    rebuild();
    m_observation = m_session.observe([this](Field field) {
        // Progress can arrive many times a second. A rebuild for each would replace the Cancel
        // button, move the focus and scroll the notes back to the top, so these fields only
        // refresh the bar. A change of callbacks needs nothing, since buttons look theirs up when
        // pressed.
        if (field == Field::received || field == Field::expected || field == Field::extraction)
            refreshProgress();
        else if (field != Field::callbacks)
            rebuild();
    });
}

// Gives the height the sheet is heading for, not the one it has reached, so a size taken from the
// hint does not depend on how far the easing has come.
QSize UpdateSheet::sizeHint() const { return {updateSheet::width, targetHeight()}; }

int UpdateSheet::targetHeight() const { return updateSheet::height(m_session); }

void UpdateSheet::setHeightLimit(int limit)
{
    m_heightLimit = limit;
    followHeight();
}

void UpdateSheet::followHeight()
{
    // On the way up the sheet starts no lower than its new content needs: below that the layout
    // would squeeze the cards and cut their text for the first frames.
    const int floor = std::min(layout()->minimumSize().height(), static_cast<int>(m_height->target()));
    // The limit has the last word, even over the floor: with a limit of 400 the sheet above stops
    // at 400. A limit of zero or less still leaves one pixel.
    const int height =
        std::min(std::max(static_cast<int>(std::lround(m_height->value())), floor), std::max(1, m_heightLimit));
    // The minimum and maximum are compared too, because the widget may happen to have the right
    // height without being fixed to it. When nothing differs, no signal goes out.
    if (height != this->height() || minimumHeight() != height || maximumHeight() != height) {
        setFixedHeight(height);
        emit heightChanged(height);
    }
}

// Called once from the constructor; it stands outside m_column and so outlives every rebuild.
QWidget* UpdateSheet::masthead()
{
    auto* bar = new InkBar(this);
    bar->setFixedHeight(32);
    auto* row = new QHBoxLayout(bar);
    // Aligned with the column: the desktop's own title bar sits above, with nothing to make room for.
    row->setContentsMargins(26, 0, 18, 0);
    row->setSpacing(9);
    row->addWidget(new PanefitMark(18, false, bar), 0, Qt::AlignVCenter);
    auto* word = new KickerText(QStringLiteral("PANEFIT"), TypeStep::banner, tracking::control, Ink::chalk, bar);
    row->addWidget(word, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return bar;
}

void UpdateSheet::rebuild()
{
    // These pointers lead into the column that is about to be deleted. They are cleared first so
    // that a stage without a bar or buttons leaves null behind, which refreshProgress(), answer()
    // and the focus step below test for.
    m_buttons.clear();
    m_cancelButton = m_defaultButton = nullptr;
    m_bar = nullptr;
    m_progressLine = nullptr;
    delete m_column;
    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(26, 22, 26, 22);
    column->setSpacing(16);
    column->addWidget(head());

    const Kind kind = m_session.kind();
    const auto siteHost = QString::fromLatin1(updateSheet::siteHost);
    bool grows = false;
    switch (kind) {
    case Kind::checking:
        column->addWidget(sentence(QStringLiteral("Reading ") + siteHost + QStringLiteral(" for a newer version."),
                                   TypeStep::body, Ink::fore, m_column));
        break;
    case Kind::found:
        // A null result means there is nothing to say about notes, and the column then gets a
        // plain stretch instead.
        if (auto* notes = notesArea()) {
            column->addWidget(notes, 1);
            grows = true;
        }
        break;
    case Kind::downloading:
    case Kind::extracting:
    case Kind::installing:
        column->addWidget(progressCard());
        if (auto* notes = notesArea()) {
            column->addWidget(notes, 1);
            grows = true;
        }
        break;
    case Kind::upToDate:
        column->addWidget(sentence(
            QStringLiteral("Nothing newer is out. Panefit checks once a day and its menu says when there is."),
            TypeStep::body, Ink::fore, m_column));
        break;
    case Kind::failed: {
        auto* card = new Sheet(QStringLiteral("What happened"), std::nullopt, std::nullopt, 11, m_column);
        auto* message = sentence(QString::fromStdString(m_session.stage().message), TypeStep::body, Ink::fore, card);
        message->setObjectName(QStringLiteral("failureMessage"));
        // The message is shown as it is: characters that look like markup are not interpreted. It
        // can be selected, so the person can copy it.
        message->setTextFormat(Qt::PlainText);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        card->addWidget(message);
        column->addWidget(card);
        column->addWidget(sentence(QStringLiteral("The version you have is untouched and keeps working."),
                                   TypeStep::caption, Ink::muted, m_column));
        break;
    }
    }
    // Exactly one thing takes the spare height and keeps the footer at the bottom: the notes, or
    // else this stretch. With both, they would share the space and the notes would come out
    // shorter.
    if (!grows)
        column->addStretch(1);
    column->addWidget(footer());
    static_cast<QVBoxLayout*>(layout())->addWidget(m_column, 1);
    // Qt keeps a child made under an already visible parent hidden until it is shown.
    m_column->show();
    // The new stage shows at once; a shown sheet eases to its height, a hidden one takes it.
    if (const int target = targetHeight(); target != m_height->target())
        m_height->animateTo(target, updateSheet::heightChange, isVisible());
    // The new bar and line are still blank here; in a stage without them this does nothing.
    refreshProgress();
    m_grid->lower();
    // A stage without buttons leaves nothing focused: the sheet is no stop of the Tab walk, and
    // keys then go to the window, which asks the sheet to answer them.
    if (m_defaultButton)
        m_defaultButton->setFocus();
    else if (m_cancelButton)
        m_cancelButton->setFocus();
}

QWidget* UpdateSheet::head()
{
    auto* head = new QWidget(m_column);
    auto* stack = new QVBoxLayout(head);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new KickerText(updateSheet::kicker(m_session), TypeStep::numeral, 1.2, Ink::accentType, head),
                   0, Qt::AlignBottom);
    row->addStretch(1);
    if (const QString line = updateSheet::releaseLine(m_session); !line.isEmpty()) {
        auto* released = new KitLabel(line, TypeStep::monoSmall, Ink::faint, head);
        released->setObjectName(QStringLiteral("releaseLine"));
        row->addWidget(released, 0, Qt::AlignBottom);
    }
    stack->addLayout(row);
    auto* title = sentence(updateSheet::displayTitle(updateSheet::title(m_session)), TypeStep::title, Ink::fore, head);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setTextFormat(Qt::PlainText);
    stack->addWidget(title);
    stack->addWidget(new Rule(3, &Board::Palette::fore, std::nullopt, head));
    return head;
}

// Has three outcomes: null when there are no notes, no failure and no address; a single line
// saying that notes are loading or did not load; or the scrolling cards. The caller adds a
// non-null result with a stretch, so it has to cope with more height than it needs.
QWidget* UpdateSheet::notesArea()
{
    const auto& notes = m_session.notes();
    if (notes.empty()) {
        if (!m_session.notesFailed() && !m_session.notesURL())
            return nullptr;
        auto* row = new QWidget(m_column);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* text = new KitLabel(m_session.notesFailed() ? QStringLiteral("The notes for this version did not load here.")
                                                           : QStringLiteral("Loading what's new\u2026"),
                                  TypeStep::caption, Ink::muted, row);
        text->setObjectName(QStringLiteral("notesState"));
        line->addWidget(text, 0, Qt::AlignVCenter);
        // A failed load may come without an address, and the line then stands without a link.
        if (m_session.notesURL())
            line->addWidget(releaseNotesLink(QStringLiteral("Read them on ") + QString::fromLatin1(updateSheet::siteHost)),
                            0, Qt::AlignVCenter);
        line->addStretch(1);
        // The holder takes the spare height while its stretch keeps the line at the top; added on
        // its own, the row would float in the middle of the space.
        auto* holder = new QWidget(m_column);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(row);
        stack->addStretch(1);
        return holder;
    }

    auto* area = new QScrollArea(m_column);
    area->setObjectName(QStringLiteral("notesScroll"));
    // The content takes the width of the area, so long items wrap instead of running out to the
    // side, where no scroll bar would reach them.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus); // a holder of cards: Tab goes to their links
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the area would paint a background of its own over the sheet's ground and grid.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(area);
    auto* cards = new QVBoxLayout(content);
    // One pixel below the last card: the fade counts content within a pixel of the end as all shown,
    // so notes a pixel taller than their area would lose the last card's edge with no cue to scroll.
    // With it, they either show whole or scroll under the bottom fade.
    cards->setContentsMargins(0, 0, 0, 1);
    cards->setSpacing(12);
    for (const auto& section : notes) {
        const QString heading = section.heading.empty() ? QStringLiteral("What's New") : QString::fromStdString(section.heading);
        auto* card = new Sheet(heading, std::nullopt, std::nullopt, 7, content);
        for (const auto& item : section.items) {
            auto* row = new QWidget(card);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(9);
            auto* bullet = new Rule(1, &Board::Palette::accentType, std::nullopt, row);
            bullet->setFixedWidth(6);
            auto* bulletBox = new QVBoxLayout;
            // The margin lowers the one-pixel bullet towards the middle of the first text line,
            // and the stretch keeps it there when the item wraps onto more lines.
            bulletBox->setContentsMargins(0, 8, 0, 0);
            bulletBox->addWidget(bullet);
            bulletBox->addStretch(1);
            line->addLayout(bulletBox);
            // Network text: CommonMark without HTML or images; only web links are followed.
            auto* text = new LinkedText(QString::fromStdString(item), Ink::muted, m_desktop, row);
            text->setFont(Board::body());
            // Every handler already connected to this signal is removed, so a click takes the one
            // path through openWebLink() and its check of the address.
            disconnect(text, &QLabel::linkActivated, nullptr, nullptr);
            connect(text, &QLabel::linkActivated, this, [this](const QString& link) { openWebLink(m_desktop, link); });
            line->addWidget(text, 1);
            card->addWidget(row);
        }
        cards->addWidget(card);
    }
    cards->addStretch(1);
    area->setWidget(content);
    new ScrollFade(area, &Board::Palette::ground, 84, &Board::Palette::muted);
    return area;
}

// Builds the card without figures. refreshProgress() fills them in, both after a rebuild and on
// later changes, so they are worked out in one place.
QWidget* UpdateSheet::progressCard()
{
    auto* card = new Sheet(updateSheet::progressKicker(m_session), std::nullopt, std::nullopt, 11, m_column);
    card->setObjectName(QStringLiteral("progressCard"));
    m_bar = new QProgressBar(card);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, paletteOf(this).accent);
    m_bar->setPalette(palette);
    card->addWidget(m_bar);
    m_progressLine = new KitLabel(QString(), TypeStep::monoSmall, Ink::muted, card);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    card->addWidget(m_progressLine);
    return card;
}

void UpdateSheet::refreshProgress()
{
    // Progress fields also change in stages that have no card, as when the driver resets them at
    // the start of a check.
    if (!m_bar || !m_progressLine)
        return;
    if (const auto value = updateSheet::barValue(m_session)) {
        // The bar counts in thousandths, and adding 0.5 rounds to the nearest: a value of 0.6216
        // becomes 622. Setting the range each time also brings the bar back from the busy state
        // below.
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(*value * 1000 + 0.5));
    } else {
        // In Qt a range from 0 to 0 turns the bar into a busy indicator, which suits progress
        // without a known share.
        m_bar->setRange(0, 0);
    }
    m_progressLine->setText(updateSheet::progressLine(m_session));
}

// Used for the line in the notes area and for the footer. The first needs the notes to be empty
// and the second needs them present, so the two links do not appear together.
QWidget* UpdateSheet::releaseNotesLink(const QString& title)
{
    auto* link = new BoardLink(title, true, m_column);
    link->setObjectName(QStringLiteral("notesLink"));
    connect(link, &QAbstractButton::clicked, this, [this] {
        // Read at the click, so an address that has since been removed opens nothing.
        if (const auto& url = m_session.notesURL())
            openWebLink(m_desktop, QString::fromStdString(*url));
    });
    return link;
}

BoardButton* UpdateSheet::addButton(QLayout* row, const QString& title, const char* key, bool primary,
                                    UpdateSession::Callback UpdateSession::*call)
{
    auto* button = new BoardButton(title, primary ? BoardButton::Kind::primary : BoardButton::Kind::secondary, m_column);
    button->setObjectName(ui::objectName("updateSheet", key));
    // Read at the press: the driver may have replaced the callback since the sheet was drawn.
    connect(button, &QAbstractButton::clicked, this, [this, call] {
        // The local copy keeps the function alive through the call, even if the session's callback
        // is replaced while it runs.
        const auto callback = m_session.*call;
        callback();
    });
    row->addWidget(button);
    m_buttons << button;
    return button;
}

QWidget* UpdateSheet::footer()
{
    auto* footer = new QWidget(m_column);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const Kind kind = m_session.kind();
    // Offered here only beside notes that are shown; while they are loading or have failed, the
    // notes area has its own link.
    if (kind == Kind::found && m_session.notesURL() && !m_session.notes().empty())
        row->addWidget(releaseNotesLink(QStringLiteral("Release Notes")), 0, Qt::AlignVCenter);
    row->addStretch(1);
    switch (kind) {
    case Kind::checking:
    case Kind::downloading:
    case Kind::extracting:
        // There is no default button in these stages, so the sheet gives the focus to Cancel and
        // its answer() leaves Return alone.
        m_cancelButton = addButton(row, QStringLiteral("Cancel"), "cancel", false, &UpdateSession::onCancel);
        break;
    case Kind::found:
        m_cancelButton = addButton(row, QStringLiteral("Later"), "later", false, &UpdateSession::onLater);
        m_defaultButton =
            addButton(row, QStringLiteral("Install and Relaunch"), "install", true, &UpdateSession::onInstall);
        break;
    case Kind::installing:
        // Nothing can be pressed while installing, but the row keeps the height of a button,
        // measured on a temporary one, so the footer does not collapse.
        footer->setFixedHeight(BoardButton(QStringLiteral("X")).sizeHint().height());
        break;
    case Kind::upToDate:
        // There is no cancel button here, so answer() does not take Escape and the key is passed
        // on.
        m_defaultButton = addButton(row, QStringLiteral("OK"), "ok", true, &UpdateSession::onClose);
        break;
    case Kind::failed:
        m_cancelButton = addButton(row, QStringLiteral("Close"), "close", false, &UpdateSession::onClose);
        m_defaultButton = addButton(row, QStringLiteral("Try Again"), "tryAgain", true, &UpdateSession::onRetry);
        break;
    }
    return footer;
}

// Escape presses the cancel button, and Return or Enter the default one. The result tells the
// caller whether the key was used; it is false when the stage has no such button. Enter on the
// number pad carries the keypad modifier, which is therefore ignored, while Ctrl+Return is not
// answered.
bool UpdateSheet::answer(const QKeyEvent& key)
{
    BoardButton* target = nullptr;
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier)
        target = m_cancelButton;
    else if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
             (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        target = m_defaultButton;
    if (!target)
        return false;
    // A click rather than a direct call, so keys run the same connected code as the mouse.
    target->click();
    return true;
}

void UpdateSheet::keyPressEvent(QKeyEvent* event)
{
    // A key without a button goes to the base class, which leaves it for the parent to handle.
    if (!answer(*event))
        QWidget::keyPressEvent(event);
}

void UpdateSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), paletteOf(this).ground); }

void UpdateSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grid is in no layout, so it has to be fitted by hand. Lowering it keeps it behind the
    // masthead and the column.
    m_grid->setGeometry(rect());
    m_grid->lower();
}

} // namespace panefit::ui
