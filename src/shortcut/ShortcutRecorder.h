#pragma once

#include "design/AnimatedValue.h"
#include "shortcut/ShortcutRecording.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>

#include <functional>

class Clock;
class KeyboardLayout;
class NativeInputTranslator;
class QKeyEvent;
class QRandomGenerator;
class Scheduler;
class ScrambleText;
class SettingsStore;

// The control with which the user records a new dictation shortcut, bound to the settings
// store's shortcut. At rest it shows the shortcut as key caps, which scramble each time
// the pointer enters; a click starts recording, shown as a prompt on forest green, and
// the next key combination, lone modifier key or extra mouse button becomes the shortcut.
// Escape, another click or the control leaving the screen ends recording.
//
// While it records it watches every input event of the application (one application event
// filter, there only then), so the focused widget and the windows' shortcuts never see the
// keys it records. Modifier keys always pass on. The registered global shortcut is not
// suspended: its grab takes the keys first, and a modifier held with a key that went to
// it, or to the desktop's own shortcuts, is not recorded as a modifier pressed alone.
class ShortcutRecorder : public QAbstractButton
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        Scheduler& scheduler;
        // Scrambles the caps.
        QRandomGenerator& random;
        NativeInputTranslator& input;
        // Names the keys on the caps; null names them by code.
        const KeyboardLayout* keyboardLayout = nullptr;
        // The system's beep, for a key that cannot be a shortcut.
        std::function<void()> beep;
    };

    static const QString prompt;
    static constexpr qreal controlHeight = 30;
    static constexpr qreal minimumControlWidth = 100;
    static constexpr qreal promptPadding = 12;
    static constexpr qreal capsPadding = 6;
    static constexpr qreal capSpacing = 4;
    static constexpr qreal capPadding = 7;
    static constexpr qreal capMinimumWidth = 26;
    static constexpr qreal capHeight = 24;
    static constexpr double transitionSeconds = 0.15;

    ShortcutRecorder(SettingsStore& settings, Services services, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording.isRecording(); }
    // The labels of the caps, in order.
    QStringList caps() const;
    // Where each cap is drawn, in the control's coordinates.
    QList<QRectF> capRects() const;
    // How far the look has gone from the caps (0) to the prompt (1).
    qreal recordingAmount() const { return m_recordingAmount.value(); }

    // The most room the control takes in either look: a slot this wide keeps
    // what stands beside it from moving when recording starts.
    QSize widestSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followRecording(bool recording);
    void showShortcut();
    // The size, the caps' places and the accessible name for the state and caps now.
    void refreshLook();
    void placeCaps();
    QSizeF capsSize() const;
    QSizeF promptSize() const;
    // Whether the application's input event goes no further.
    bool handleInput(QEvent* event);
    bool handleKey(QKeyEvent* event);
    void paintCaps(QPainter& painter);
    void paintPrompt(QPainter& painter);

    SettingsStore& m_settings;
    Services m_services;
    ShortcutRecording m_recording;
    bool m_hovering = false;
    bool m_watchingInput = false;
    // When the held modifier went down, by the clock of its key event.
    quint64 m_heldSince = 0;
    AnimatedValue<double> m_recordingAmount;
    QList<ScrambleText*> m_caps;
    // What each cap showed when the control last drew it.
    QStringList m_paintedCaps;
};
