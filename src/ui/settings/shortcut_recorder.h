#pragma once

// The control that gives a placement or a layout its global shortcut. At rest it shows the
// combination as key caps ("None" without one) and a clear button; clicked, or focused and given
// Return, Enter or Space, it records: it shows "PRESS KEYS" (or "ADD Ctrl OR Super" after a
// refused press) and hands the next combination to its caller. It owns no data: the combination,
// whether it records, and what beginning, recording and cancelling do come from the caller, who
// keeps the model's recording state so that at most one recorder records at a time.
//
//   +--------------------------------------------------+
//   | 28 |  content, centred, at least 188 wide  | 28 |   5 above and below; the clear
//   +--------------------------------------------------+   button sits in the trailing 28

#include "engine/key_combo.h"
#include "platform/time/scheduler.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace panefit {

class KeyboardMap;
class KeyCapture;

namespace ui {
class KeyCaps;
class KeySentence;
class KickerText;
} // namespace ui

class ShortcutRecorder final : public QAbstractButton {
    Q_OBJECT
public:
    // `keyboardMap` names the pressed keys (nothing: Qt's key alone).
    ShortcutRecorder(Scheduler& scheduler, KeyboardMap* keyboardMap, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    std::function<void()> onBegin;
    // A combination was pressed; nothing means "clear the shortcut".
    std::function<void(std::optional<KeyCombo>)> onRecord;
    // The recording was abandoned. It may run on a later turn, after this recorder is gone: it
    // must not hold the recorder, and it should end the recording only while it is still its own.
    std::function<void()> onCancel;

    void setCombo(std::optional<KeyCombo> combo);
    const std::optional<KeyCombo>& combo() const { return m_combo; }
    // The caller's recording state for this recorder.
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    // The last press held modifiers but neither Ctrl nor Super.
    bool isRefused() const { return m_refused; }
    // Whether the keyboard grab is held (while recording, where the platform allows it).
    bool holdsKeyboardGrab() const;
    QAbstractButton* clearButton() const { return m_clear; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clicked();
    void key(const QKeyEvent& event);
    void cancelled();
    void refresh();
    void placeContent();

    KeyboardMap* m_keyboardMap;
    KeyCapture* m_capture;
    std::optional<KeyCombo> m_combo;
    bool m_recording = false;
    bool m_refused = false;
    ui::KeyCaps* m_caps;
    ui::KickerText* m_press;
    ui::KeySentence* m_refusal;
    QAbstractButton* m_clear;
};

} // namespace panefit
