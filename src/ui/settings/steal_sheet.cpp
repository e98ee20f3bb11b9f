/*
 * Builds the confirmation card once from the steal it is given and passes the user's answer to the
 * model. The constructor lays out the wrapping sentence, a rule, the question and two buttons,
 * whose clicks go through cancel() and moveIt() to the model; nothing here closes the card. Its
 * width is fixed, so the height follows from how the texts wrap.
 */
#include "ui/settings/steal_sheet.h"

#include "ui/kit/board_button.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/key_caps.h"
#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/scheme.h"
#include "ui/kit/word_flow.h"
#include "ui/settings/steal_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "steal";

// A rule 3 px high across the full width, in `fore`.
class ThickRule final : public QWidget {
public:
    explicit ThickRule(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::paletteOf(this).fore); }
};

} // namespace

StealSheet::StealSheet(AppModel& model, const ShortcutSteal& steal, QWidget* parent)
    : QWidget(parent), m_model(model), m_steal(steal)
{
    setObjectName(ui::objectName(view, "sheet"));
    const StealTexts texts = stealTexts(model, steal);

    // The grid is not added to the column, so it takes no room there; as the lowest sibling it is
    // painted before the texts and buttons.
    auto* grid = new ui::DraftingGrid(28, this);
    grid->lower();
    grid->setObjectName(ui::objectName(view, "grid"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 22, 26, 22);
    column->setSpacing(14);

    column->addWidget(new ui::KickerText(QStringLiteral("Shortcut in use"), ui::TypeStep::kicker, 1.3, ui::Ink::accentType, this),
                      0, Qt::AlignLeft);

    // The caps, then the words: each word its own plain label, so nothing in a name is read as
    // markup and the sentence wraps like prose.
    m_sentence = new QWidget(this);
    m_sentence->setObjectName(ui::objectName(view, "sentence"));
    auto* flow = new ui::WordFlow(ui::KeySentence::wordSpace, 3, m_sentence);
    m_caps = new ui::KeyCaps(texts.combo, 12, QStringLiteral("None"), ui::KeyCaps::Ground::page, m_sentence);
    m_caps->setObjectName(ui::objectName(view, "caps"));
    flow->addWidget(m_caps);
    // Skipping empty parts drops the text's leading space and any doubled ones, so no blank label
    // is made: " is currently assigned to Left Half." gives six labels.
    for (const QString& word : QString::fromStdString(texts.assigned).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        flow->addWidget(new ui::KitLabel(word, ui::TypeStep::body, ui::Ink::fore, m_sentence));
    column->addWidget(m_sentence);

    column->addWidget(new ThickRule(this));

    m_question = new ui::KitLabel(QString::fromStdString(texts.question), ui::TypeStep::body, ui::Ink::fore, this);
    m_question->setObjectName(ui::objectName(view, "question"));
    m_question->setWordWrap(true);
    column->addWidget(m_question);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ui::BoardButton(QStringLiteral("Cancel"), ui::BoardButton::Kind::secondary, this);
    m_cancel->setObjectName(ui::objectName(view, "cancel"));
    m_move = new ui::BoardButton(QStringLiteral("Move It"), ui::BoardButton::Kind::primary, this);
    m_move->setObjectName(ui::objectName(view, "move"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_move);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    connect(m_move, &QAbstractButton::clicked, this, [this] { moveIt(); });
    setFixedWidth(fixedWidth);
}

void StealSheet::cancel() { m_model.cancelSteal(); }

// confirmSteal() takes no argument, so the pending id is compared with the card's own copy first;
// with nothing pending, or another id, the click does nothing.
void StealSheet::moveIt()
{
    // Only the steal on show: a newer one replaces this card before it can be confirmed.
    if (m_model.pendingSteal() && m_model.pendingSteal()->id == m_steal.id)
        m_model.confirmSteal();
}

// The labels come back in the order they were created, which is the reading order.
QString StealSheet::assignedText() const
{
    QStringList words;
    for (const auto* label : m_sentence->findChildren<ui::KitLabel*>())
        words << label->text();
    return words.join(QLatin1Char(' '));
}

QString StealSheet::questionText() const { return m_question->text(); }

// The layout's total includes its margins: at 460 wide, 408 are left for the wrapping texts.
int StealSheet::heightForWidth(int w) const { return layout()->totalHeightForWidth(w); }

QSize StealSheet::sizeHint() const { return {fixedWidth, heightForWidth(fixedWidth)}; }

// No layout manages the grid, so it has to be stretched over the card by hand.
void StealSheet::resizeEvent(QResizeEvent*)
{
    if (auto* grid = findChild<ui::DraftingGrid*>(QString(), Qt::FindDirectChildrenOnly))
        grid->setGeometry(rect());
}

// A parent paints before its children, so this fill lies beneath the grid.
void StealSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ui::Board::Palette& palette = ui::paletteOf(this);
    p.fillRect(rect(), palette.ground);
}

} // namespace panefit
