/*
 * Turns clicks and captured key presses into calls to the owner, and shows whatever state the
 * owner hands back. A click calls onBegin and changes no recording state itself; the owner answers
 * with setRecording(true), which starts the capture. From then on keys arrive in key(), which asks
 * recorderKeys::interpret what each one means and reports the outcome through onRecord or
 * onCancel. Only the refusal is decided here. refresh() derives what is visible from m_combo,
 * m_recording and m_refused, so a change to any of them has to be followed by it.
 */
#include "ui/settings/shortcut_recorder.h"

#include "ui/kit/key_caps.h"
#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"
#include "ui/settings/key_capture.h"
#include "ui/settings/recorder_keys.h"

#include <QPainter>

#include <algorithm>

namespace panefit {

namespace {

// The clear button needs 22 + 5 = 27 px, which fits in the 28 px of side padding, so it does not
// cover the content.
constexpr int minimumContentWidth = 188;
constexpr int sidePadding = 28;
constexpr int verticalPadding = 5;
constexpr int clearSize = 22;
constexpr int clearInset = 5;

// The "xmark.circle.fill" symbol at 13 px in `faint`, in a 22 x 22 square that takes the click.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy the button is no Tab stop, and clicking it leaves the focus where
        // it was.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Clear this shortcut"));
        setAccessibleName(QStringLiteral("Clear this shortcut"));
        setFixedSize(clearSize, clearSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPixmap symbol = ui::tintedSymbol("xmark.circle.fill", 13, ui::paletteOf(this).faint, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 13) / 2.0, (height() - 13) / 2.0), symbol);
    }
};

} // namespace

ShortcutRecorder::ShortcutRecorder(Scheduler& scheduler, KeyboardMap* keyboardMap, QWidget* parent)
    : QAbstractButton(parent), m_keyboardMap(keyboardMap), m_capture(new KeyCapture(*this, scheduler))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_capture->onKey = [this](const QKeyEvent& event) { key(event); };

    m_caps = new ui::KeyCaps(std::optional<KeyCombo>(), 12, QStringLiteral("None"), ui::KeyCaps::Ground::page, this);
    m_press = new ui::KickerText(QStringLiteral("PRESS KEYS"), ui::TypeStep::kicker, 1.3, ui::Ink::accentType, this);
    m_refusal = new ui::KeySentence(ui::parseKeySentence(QStringLiteral("ADD [[⌃]] OR [[⌘]]")), 11, 3,
                                    ui::Ink::accentType, this);
    m_refusal->setFont(ui::Board::kicker());
    // The three contents let the mouse through, so a click on the caps or on a prompt counts as a
    // click on the recorder.
    for (QWidget* content : {static_cast<QWidget*>(m_caps), static_cast<QWidget*>(m_press), static_cast<QWidget*>(m_refusal)})
        content->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_clear = new ClearButton(this);
    // Clearing needs no recording: it reports an empty combination at once, and the caps change
    // only when the owner calls setCombo.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (onRecord)
            onRecord(std::nullopt);
    });
    connect(this, &QAbstractButton::clicked, this, &ShortcutRecorder::clicked);
    // Return and Enter begin like Space. Once recording, every key goes to the capture first, so
    // Ctrl+Return is still recorded and a held Return begins only once.
    ui::clickOnReturn(*this);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() = default;

bool ShortcutRecorder::holdsKeyboardGrab() const { return m_capture->holdsKeyboardGrab(); }

void ShortcutRecorder::setCombo(std::optional<KeyCombo> combo)
{
    if (combo == m_combo)
        return;
    m_combo = combo;
    m_caps->setCombo(combo);
    refresh();
}

void ShortcutRecorder::setRecording(bool recording)
{
    // Owners may pass the same state repeatedly. Returning here keeps a running capture from being
    // started again and leaves a refusal on show.
    if (recording == m_recording)
        return;
    m_recording = recording;
    if (!recording)
        m_refused = false;
    // The cancel goes to the capture as the caller gave it: it may run after this recorder is gone.
    m_capture->onCancel = onCancel;
    // The capture got its copy of onCancel just before this, so onCancel must be set before
    // recording starts; a callback assigned during a recording does not reach the capture.
    m_capture->setActive(recording);
    refresh();
}

void ShortcutRecorder::clicked()
{
    // A second click abandons the recording. The recorder still shows it as running until the
    // owner calls setRecording(false).
    if (m_recording) {
        if (onCancel)
            onCancel();
        return;
    }
    m_refused = false;
    if (onBegin)
        onBegin();
}

void ShortcutRecorder::key(const QKeyEvent& event)
{
    // In every case the callback is the last step, because it can lead the owner to change this
    // recorder's state. An ignored key leaves the prompt as it was, including a refusal.
    const RecorderKey decision = recorderKeys::interpret(event, m_keyboardMap);
    switch (decision.action) {
    case RecorderKeyAction::ignore:
        return;
    case RecorderKeyAction::cancel:
        if (onCancel)
            onCancel();
        return;
    case RecorderKeyAction::refuse:
        // A refused press does not end the recording: the prompt changes and the next key is
        // judged afresh.
        m_refused = true;
        refresh();
        return;
    case RecorderKeyAction::clear:
        if (onRecord)
            onRecord(std::nullopt);
        return;
    case RecorderKeyAction::record:
        m_refused = false;
        refresh();
        if (onRecord)
            onRecord(decision.combo);
        return;
    }
}

void ShortcutRecorder::refresh()
{
    // Exactly one of the three contents is visible: the caps at rest, otherwise the prompt or the
    // refusal.
    m_caps->setVisible(!m_recording);
    m_press->setVisible(m_recording && !m_refused);
    m_refusal->setVisible(m_recording && m_refused);
    const bool clearable = m_combo.has_value() && !m_recording;
    m_clear->setVisible(clearable);
    m_clear->setEnabled(clearable);
    if (m_recording)
        setAccessibleName(QStringLiteral("Recording a shortcut"));
    else
        setAccessibleName(m_combo ? ui::displayText(*m_combo) : QStringLiteral("No shortcut"));
    // A new combination can widen the caps and so the size hint; the layout has to be told, and
    // the contents are placed again even if the recorder's own size stays the same.
    updateGeometry();
    placeContent();
    update();
}

QSize ShortcutRecorder::sizeHint() const
{
    // Hidden contents are measured too, so the control keeps its size when recording starts or a
    // press is refused. Caps 150 wide give 188 + 56 = 244; caps 210 wide give 266.
    int contentWidth = minimumContentWidth;
    int contentHeight = 0;
    for (const QWidget* content : {static_cast<const QWidget*>(m_caps), static_cast<const QWidget*>(m_press),
                                   static_cast<const QWidget*>(m_refusal)}) {
        const QSize hint = content->sizeHint();
        contentWidth = std::max(contentWidth, hint.width());
        contentHeight = std::max(contentHeight, hint.height());
    }
    return {contentWidth + 2 * sidePadding, contentHeight + 2 * verticalPadding};
}

void ShortcutRecorder::resizeEvent(QResizeEvent*) { placeContent(); }

void ShortcutRecorder::placeContent()
{
    const QRect content = rect().adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    for (QWidget* w : {static_cast<QWidget*>(m_caps), static_cast<QWidget*>(m_press), static_cast<QWidget*>(m_refusal)}) {
        QSize size = w->sizeHint().boundedTo(content.size());
        // The height is asked for after the width has been cut to the room available, since a
        // narrower text may need more lines.
        if (w->hasHeightForWidth())
            size.setHeight(w->heightForWidth(size.width()));
        // QRect::center() rounds down for even sizes, hence the + 1. With content from x = 28 and
        // 188 wide, the centre is 121; a 100 px child lands at 72, leaving 44 on both sides.
        w->setGeometry(QRect(QPoint(content.center().x() - size.width() / 2 + 1, content.center().y() - size.height() / 2 + 1), size));
    }
    // At the trailing edge: the left one when the interface runs right to left.
    const int clearX = isRightToLeft() ? clearInset : width() - clearInset - clearSize;
    m_clear->move(clearX, (height() - clearSize) / 2);
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    //   +------------------------------------------+
    //   | 28 | content (>= 188) | 28 (clear: 22+5) |   5 above and below
    //   +------------------------------------------+
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Board::Palette& palette = ui::paletteOf(this);
    const QRectF frame = QRectF(rect());
    ui::fillShape(p, frame, ui::metrics::controlRadius,
                  m_recording ? ui::withOpacity(palette.accent, 0.16) : palette.raised);
    ui::strokeInside(p, frame, ui::metrics::controlRadius, m_recording ? palette.accentType : palette.control);
    // The ring appears only once the window has seen keyboard navigation, and not while recording,
    // when the accent edge and fill already mark the control.
    if (hasFocus() && !m_recording && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        ui::drawFocusRing(p, frame, ui::metrics::controlRadius, palette);
}

} // namespace panefit
