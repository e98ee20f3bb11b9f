#include "ui/settings/page_guide.h"

#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/object_names.h"
#include "ui/kit/panefit_mark.h"
#include "ui/kit/scheme.h"
#include "ui/settings/page_guide_texts.h"
#include "ui/settings/rail_fonts.h"
#include "ui/settings/view_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "guide";

// The short dash before an instruction: 6 x 1 in `accentType`, 8 px below the line's top.
class Dash final : public QWidget {
public:
    explicit Dash(QWidget* parent) : QWidget(parent) { setFixedSize(6, 9); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 8, 6, 1), ui::paletteOf(this).accentType); }
};

} // namespace

PageGuide::PageGuide(SettingsPane pane, std::function<void(SettingsPane)> navigate, std::function<void()> done,
                     QWidget* parent)
    : QWidget(parent), m_pane(pane)
{
    setObjectName(ui::objectName(view, "sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* masthead = new QHBoxLayout;
    masthead->setSpacing(12);
    masthead->addWidget(new ui::PanefitMark(36, true, this));
    auto* title = new ui::KitLabel(viewText(settingsPane::title(pane)), ui::TypeStep::title, ui::Ink::fore, this);
    title->setObjectName(ui::objectName(view, "title"));
    title->setFont(railFonts::condensedHeavy(25));
    masthead->addWidget(title);
    masthead->addStretch(1);
    column->addLayout(masthead);

    auto* subtitle = new ui::KitLabel(viewText(settingsPane::subtitle(pane)), ui::TypeStep::body, ui::Ink::muted, this);
    subtitle->setObjectName(ui::objectName(view, "subtitle"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    int index = 0;
    for (std::string_view instruction : pageGuide::instructions(pane)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new Dash(this), 0, Qt::AlignTop);
        auto* text = new ui::KitLabel(viewText(instruction), ui::TypeStep::body, ui::Ink::fore, this);
        text->setObjectName(ui::objectName(view, "instruction." + std::to_string(index++)));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }

    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    for (SettingsPane target : pageGuide::related(pane)) {
        auto* link = new ui::BoardLink(viewText(settingsPane::title(target)), false, this);
        link->setObjectName(ui::objectName(view, "link." + std::string(settingsPane::rawValue(target))));
        connect(link, &QAbstractButton::clicked, this, [navigate, done, target] {
            navigate(target);
            done();
        });
        links->addWidget(link);
        m_links.push_back(link);
    }
    links->addStretch(1);
    column->addLayout(links);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_done = new ui::BoardButton(QStringLiteral("Done"), ui::BoardButton::Kind::primary, this);
    m_done->setObjectName(ui::objectName(view, "done"));
    connect(m_done, &QAbstractButton::clicked, this, [done] { done(); });
    foot->addWidget(m_done);
    column->addLayout(foot);

    setFixedWidth(fixedWidth);
}

QStringList PageGuide::instructionTexts() const
{
    QStringList out;
    for (const auto* label : findChildren<ui::KitLabel*>()) {
        if (label->objectName().startsWith(QStringLiteral("guide.instruction.")))
            out << label->text();
    }
    return out;
}

int PageGuide::heightForWidth(int w) const { return layout()->totalHeightForWidth(w); }

QSize PageGuide::sizeHint() const { return {fixedWidth, heightForWidth(fixedWidth)}; }

void PageGuide::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), ui::paletteOf(this).ground); }

} // namespace panefit
