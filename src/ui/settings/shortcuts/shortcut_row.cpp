/*
 * Builds one placement's line and ties its recorder to the model. Presses travel from the
 * recorder's callbacks into the model, and the result comes back only through refresh(), which the
 * owner of the row must call when the settings, the recording or the refused hot keys change. The
 * constructor calls it once itself, so a new row starts out right.
 */
#include "ui/settings/shortcuts/shortcut_row.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/object_names.h"
#include "ui/kit/placement_icon.h"
#include "ui/settings/shortcut_recorder.h"
#include "ui/settings/shortcuts/fraction_name.h"
#include "ui/settings/view_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace panefit {

namespace {

constexpr std::string_view view = "shortcuts";

// Joins a part and the placement's raw value with a dot, so the same part has a different object
// name in each row.
std::string key(std::string_view part, Placement placement)
{
    return std::string(part) + "." + std::string(placement::rawValue(placement));
}

} // namespace

QString ShortcutRow::sizeTextOf(Placement placement)
{
    const auto rect = placement::unitRect(placement);
    if (!rect)
        return {};
    return QString::fromStdString(fractionName(rect->w) + " × " + fractionName(rect->h));
}

ui::KitLabel* ShortcutRow::notWorkingLine(QWidget* parent)
{
    return new ui::KitLabel(QStringLiteral("Not working: another program is using these keys."), ui::TypeStep::caption,
                            ui::Ink::accentType, parent);
}

ShortcutRow::ShortcutRow(SettingsEnvironment& env, Placement placement, QWidget* parent)
    : QWidget(parent), m_model(env.model), m_placement(placement)
{
    setObjectName(ui::objectName(view, key("row", placement)));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(11);

    auto* glyph = new ui::PlacementGlyph(placement, 16, this);
    ui::applyInk(glyph, ui::Ink::muted);
    line->addWidget(glyph, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(11);
    titleLine->addWidget(new ui::KitLabel(viewText(placement::title(placement)), ui::TypeStep::body, ui::Ink::fore, this));
    // Without a region there is no size label: m_size stays null, and so does what sizeText()
    // returns.
    if (const QString size = sizeTextOf(placement); !size.isEmpty()) {
        m_size = new ui::KitLabel(size, ui::TypeStep::monoSmall, ui::Ink::faint, this);
        m_size->setObjectName(ui::objectName(view, key("size", placement)));
        titleLine->addWidget(m_size);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    m_notWorking = notWorkingLine(this);
    m_notWorking->setObjectName(ui::objectName(view, key("notWorking", placement)));
    texts->addWidget(m_notWorking);
    line->addLayout(texts, 1);
    // Adds one pixel to the layout's spacing of 11, for a gap of 12 before the recorder.
    line->addSpacing(12 - 11);

    m_recorder = new ShortcutRecorder(env.scheduler, env.keyboardMap, this);
    m_recorder->setObjectName(ui::objectName(view, key("recorder", placement)));
    AppModel& model = env.model;
    // Starting a placement also drops any layout's recording, so the two kinds do not record
    // together.
    m_recorder->onBegin = [&model, placement] {
        model.setRecording(placement);
        model.setRecordingLayout(std::nullopt);
    };
    m_recorder->onRecord = [this](std::optional<KeyCombo> combo) { record(combo); };
    // May run after this row is gone (its pane replaced): it holds the model only, and it ends
    // the recording only while the recording is still this row's, so a click on another row's
    // recorder leaves that row recording.
    m_recorder->onCancel = [&model, placement] {
        if (model.recording() == placement)
            model.setRecording(std::nullopt);
    };
    line->addWidget(m_recorder, 0, Qt::AlignVCenter);
    refresh();
}

void ShortcutRow::refresh()
{
    const auto& shortcuts = m_model.settings().shortcuts;
    const auto it = shortcuts.find(m_placement);
    // A placement missing from the map has no shortcut, and the recorder then shows "None".
    m_recorder->setCombo(it == shortcuts.end() ? std::nullopt : std::optional<KeyCombo>(it->second));
    m_recorder->setRecording(m_model.recording() == m_placement);
    m_notWorking->setVisible(m_model.unregistered().count(ShortcutOwner::placement(m_placement)) > 0);
}

void ShortcutRow::record(std::optional<KeyCombo> combo)
{
    // The clear button comes through here as well, so clearing one row also ends a recording
    // running on another placement. The recording is ended first, before the new combination is
    // assigned.
    m_model.setRecording(std::nullopt);
    m_model.assign(combo, ShortcutOwner::placement(m_placement));
}

} // namespace panefit
