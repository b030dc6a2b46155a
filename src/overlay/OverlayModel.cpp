/*
 * Holds the panel's state for its view; each setter stores the value first and emits afterwards,
 * so a slot reading the property already sees the new one.
 */
#include "overlay/OverlayModel.h"

#include "platform/Clock.h"

using namespace Qt::StringLiterals;

OverlayModel::OverlayModel(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_modeTitle(u"Clean"_s)
    , m_revealStart(clock.now())
{
}

void OverlayModel::setStatus(const DictationStatus& status)
{
    m_status = status;
    emit statusChanged();
}

void OverlayModel::setFinalText(const QString& text)
{
    m_finalText = text;
    emit finalTextChanged();
}

void OverlayModel::setPartialText(const QString& text)
{
    m_partialText = text;
    emit partialTextChanged();
}

// Stored as given: keeping it within 0...1 is up to the caller.
void OverlayModel::setAudioLevel(double level)
{
    m_audioLevel = level;
    emit audioLevelChanged();
}

void OverlayModel::setModeTitle(const QString& title)
{
    m_modeTitle = title;
    emit modeTitleChanged();
}

void OverlayModel::setShowSwitchMic(bool show)
{
    m_showSwitchMic = show;
    emit showSwitchMicChanged();
}

// The panel controller sets the reveal start before this, so slots find the matching moment.
void OverlayModel::setIsShowing(bool showing)
{
    m_isShowing = showing;
    emit isShowingChanged();
}

void OverlayModel::setRevealStart(const QDateTime& moment)
{
    m_revealStart = moment;
    emit revealStartChanged();
}
