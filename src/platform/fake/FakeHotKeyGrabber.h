#pragma once

#include "platform/HotKeyGrabber.h"

#include <QList>
#include <QPointer>
#include <QSet>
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
    // Another application holds this one shortcut (a request as in `requests()`):
    // it is refused as unavailable while the rest are granted.
    void hold(const QString& request) { m_held.insert(request); }
    void release(const QString& request) { m_held.remove(request); }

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
    QSet<QString> m_held;
    QStringList m_requests;
    QList<QPointer<HotKeyGrab>> m_grabs;
};
