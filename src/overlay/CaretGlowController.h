#pragma once

#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QtGlobal>

class SettingsStore;

// The glow that marks the text caret in the application dictated into, as the
// dictation controller drives it. This one keeps whether it runs and when the
// user last spoke; following the caret and drawing come with the glow itself.
class CaretGlowController : public SharedInstance<CaretGlowController>
{
public:
    // The glow counts the user as speaking this long after the last change.
    static constexpr int speakingMilliseconds = 700;

    explicit CaretGlowController(const SettingsStore& settings);
    ~CaretGlowController();
    Q_DISABLE_COPY_MOVE(CaretGlowController)

    // Restarts the glow, with nothing spoken yet, when the settings "overlay.caretGlow"
    // and automatic insertion are both on; otherwise does nothing.
    void start();
    void stop();
    bool isRunning() const { return m_isRunning; }

    // Written by the dictation controller whenever the transcript changes.
    const QDateTime& lastSpoke() const { return m_lastSpoke; }
    void setLastSpoke(const QDateTime& moment) { m_lastSpoke = moment; }
    bool hasSpoken() const { return m_hasSpoken; }
    void setHasSpoken(bool spoken) { m_hasSpoken = spoken; }

    // Earlier than any moment the clock gives.
    static QDateTime distantPast();

private:
    const SettingsStore& m_settings;
    bool m_isRunning = false;
    QDateTime m_lastSpoke = distantPast();
    bool m_hasSpoken = false;
};
