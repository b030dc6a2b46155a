/*
 * Keeps a card's shown flag and the start of its reveal. Both setters emit even when the value
 * stays the same, so repeated assignments still reach listeners.
 */
#include "meetings/prompt/FloatingPanelModel.h"

#include "platform/Clock.h"

FloatingPanelModel::FloatingPanelModel(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_revealStart(clock.now())
{
}

FloatingPanelModel::~FloatingPanelModel() = default;

void FloatingPanelModel::setIsShowing(bool showing)
{
    m_isShowing = showing;
    emit isShowingChanged();
}

void FloatingPanelModel::setRevealStart(const QDateTime& start)
{
    m_revealStart = start;
    emit revealStartChanged();
}
