#pragma once

#include "core/DictationStatus.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;

// What the recording panel shows. The dictation controller writes the
// dictation's state, texts, level, title and the microphone-switch offer; the
// panel controller writes the two visibility values. Every assignment
// notifies, also of an equal value. GUI thread only.
class OverlayModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DictationStatus status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString finalText READ finalText WRITE setFinalText NOTIFY finalTextChanged)
    Q_PROPERTY(QString partialText READ partialText WRITE setPartialText NOTIFY partialTextChanged)
    Q_PROPERTY(double audioLevel READ audioLevel WRITE setAudioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(QString modeTitle READ modeTitle WRITE setModeTitle NOTIFY modeTitleChanged)
    Q_PROPERTY(bool showSwitchMic READ showSwitchMic WRITE setShowSwitchMic NOTIFY showSwitchMicChanged)
    Q_PROPERTY(bool isShowing READ isShowing WRITE setIsShowing NOTIFY isShowingChanged)
    Q_PROPERTY(QDateTime revealStart READ revealStart WRITE setRevealStart NOTIFY revealStartChanged)

public:
    // The reveal starts out at the moment of creation, as `clock` tells it.
    explicit OverlayModel(const Clock& clock, QObject* parent = nullptr);

    const DictationStatus& status() const { return m_status; }
    void setStatus(const DictationStatus& status);
    // The committed text; the whole transcript once the dictation stops.
    const QString& finalText() const { return m_finalText; }
    void setFinalText(const QString& text);
    // The tail that may still change.
    const QString& partialText() const { return m_partialText; }
    void setPartialText(const QString& text);
    // The smoothed voice level, 0...1.
    double audioLevel() const { return m_audioLevel; }
    void setAudioLevel(double level);
    // "Rorev", or "Meeting" while system audio or separated speakers are recorded.
    const QString& modeTitle() const { return m_modeTitle; }
    void setModeTitle(const QString& title);
    bool showSwitchMic() const { return m_showSwitchMic; }
    void setShowSwitchMic(bool show);
    // True from a show until a hide begins.
    bool isShowing() const { return m_isShowing; }
    void setIsShowing(bool showing);
    // When the current reveal or withdrawal began.
    const QDateTime& revealStart() const { return m_revealStart; }
    void setRevealStart(const QDateTime& moment);

signals:
    void statusChanged();
    void finalTextChanged();
    void partialTextChanged();
    void audioLevelChanged();
    void modeTitleChanged();
    void showSwitchMicChanged();
    void isShowingChanged();
    void revealStartChanged();

private:
    DictationStatus m_status;
    QString m_finalText;
    QString m_partialText;
    double m_audioLevel = 0;
    QString m_modeTitle;
    bool m_showSwitchMic = false;
    bool m_isShowing = false;
    QDateTime m_revealStart;
};
