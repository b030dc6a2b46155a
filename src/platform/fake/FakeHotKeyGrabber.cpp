/*
 * Turns each request into a string and passes it to answer(), which logs it and either refuses it
 * or hands out a new grab. The grab belongs to the result; the list here holds only a QPointer,
 * which becomes null once the grab is destroyed.
 */
#include "platform/fake/FakeHotKeyGrabber.h"

using namespace Qt::StringLiterals;

int FakeHotKeyGrabber::liveGrabs() const
{
    return int(std::count_if(m_grabs.cbegin(), m_grabs.cend(), [](const QPointer<HotKeyGrab>& grab) { return grab; }));
}

void FakeHotKeyGrabber::fire()
{
    for (const QPointer<HotKeyGrab>& grab : std::as_const(m_grabs)) {
        // Checked at each grab's turn, because a slot run by an earlier one may have destroyed it.
        if (grab) {
            emit grab->activated();
        }
    }
}

HotKeyGrabber::Result FakeHotKeyGrabber::grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers)
{
    return answer(u"keyCombo %1 %2"_s.arg(macKeyCode).arg(carbonModifiers));
}

HotKeyGrabber::Result FakeHotKeyGrabber::watchModifierKey(quint32 macKeyCode)
{
    return answer(u"modifierKey %1"_s.arg(macKeyCode));
}

HotKeyGrabber::Result FakeHotKeyGrabber::grabMouseButton(int buttonNumber)
{
    return answer(u"mouseButton %1"_s.arg(buttonNumber));
}

HotKeyGrabber::Result FakeHotKeyGrabber::answer(QString request)
{
    // A general refusal comes first, so its reason wins even for a held shortcut.
    if (m_refusal) {
        m_requests.append(std::move(request));
        return {nullptr, *m_refusal};
    }
    // Looked up before the string is moved into the log.
    const bool held = m_held.contains(request);
    m_requests.append(std::move(request));
    if (held) {
        return {nullptr, Refusal::Unavailable};
    }
    auto grab = std::make_unique<HotKeyGrab>();
    m_grabs.append(grab.get());
    return {std::move(grab)};
}
