#pragma once

#include "platform/HotKeyGrabber.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

// Records what it is asked to take ("keyCombo 49 2048", "modifierKey 54",
// "mouseButton 3") and grants it unless the test said to refuse. `fire()` plays the user
// pressing the shortcut.
class FakeHotKeyGrabber final : public HotKeyGrabber
{
public:
    // Every later request is refused for this reason; null grants again.
    void refuse(std::optional<Refusal> refusal) { m_refusal = refusal; }

    const QStringList& requests() const { return m_requests; }
    // The grabs handed out that still exist.
    int liveGrabs() const;
    // Every live grab fires once.
    void fire();

    Result grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers) override;
    Result watchModifierKey(quint32 macKeyCode) override;
    Result grabMouseButton(int buttonNumber) override;

private:
    Result answer(QString request);

    std::optional<Refusal> m_refusal;
    QStringList m_requests;
    QList<QPointer<HotKeyGrab>> m_grabs;
};
