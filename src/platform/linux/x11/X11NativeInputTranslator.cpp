#include "platform/linux/x11/X11NativeInputTranslator.h"

#include "platform/KeyDownEvent.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/X11KeyMapping.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <bit>

namespace {

quint64 flagsOfCarbonMask(quint32 carbon)
{
    quint64 flags = 0;
    for (const KeyDownEvent::CombinationModifier& modifier : KeyDownEvent::combinationModifiers) {
        if (carbon & modifier.carbonMask) {
            flags |= modifier.flag;
        }
    }
    return flags;
}

// Qt's xcb platform names X button 8 ExtraButton1 (BackButton), 9 ExtraButton2 and so on.
constexpr unsigned firstExtraXButton = 8;
constexpr int firstExtraButtonBit = std::countr_zero(unsigned(Qt::ExtraButton1));

// Presses kept while watching: a recording that stays open while the user types elsewhere
// must not keep every key.
constexpr qsizetype keptPresses = 256;

} // namespace

X11NativeInputTranslator::X11NativeInputTranslator(X11Display* display)
    : m_display(display)
{
}

X11NativeInputTranslator::~X11NativeInputTranslator()
{
    if (m_watchers > 0) {
        m_watchers = 1;
        stopWatchingKeys();
    }
}

bool X11NativeInputTranslator::isUsable() const
{
    return m_display && !m_display->isLost();
}

std::optional<quint16> X11NativeInputTranslator::macKeyCode(quint32 nativeScanCode) const
{
    if (!isUsable()) {
        return std::nullopt;
    }
    // Read at each key: the user may have loaded another keymap since the last one.
    const std::optional<quint32> code = X11KeyMapping::read(*m_display).macKeyCode(nativeScanCode);
    return code ? std::optional(quint16(*code)) : std::nullopt;
}

quint64 X11NativeInputTranslator::modifierFlags(quint32 nativeModifiers) const
{
    if (!isUsable()) {
        return 0;
    }
    quint64 flags = flagsOfCarbonMask(X11KeyMapping::read(*m_display).carbonModifiers(nativeModifiers));
    if (nativeModifiers & LockMask) {
        flags |= KeyDownEvent::CapsLockFlag;
    }
    return flags;
}

std::optional<int> X11NativeInputTranslator::buttonNumber(Qt::MouseButton button) const
{
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return X11HotKeyGrabber::buttonNumber(2);
    default:
        break;
    }
    const auto bits = unsigned(button);
    if (!std::has_single_bit(bits) || std::countr_zero(bits) < firstExtraButtonBit) {
        return std::nullopt;
    }
    return X11HotKeyGrabber::buttonNumber(firstExtraXButton + unsigned(std::countr_zero(bits) - firstExtraButtonBit));
}

void X11NativeInputTranslator::startWatchingKeys()
{
    // Each recorder that records watches; the first one starts.
    if (m_watchers++ > 0 || !isUsable() || !m_display->selectRootXInput2Events({XI_RawKeyPress})) {
        return;
    }
    m_xinput2Opcode = m_display->xinput2Opcode();
    m_events =
        QObject::connect(m_display, &X11Display::event, m_display, [this](const XEvent* event) { handleEvent(event); });
}

void X11NativeInputTranslator::stopWatchingKeys()
{
    if (m_watchers == 0 || --m_watchers > 0 || !m_xinput2Opcode) {
        return;
    }
    QObject::disconnect(m_events);
    if (isUsable()) {
        m_display->deselectRootXInput2Events({XI_RawKeyPress});
    }
    m_xinput2Opcode.reset();
    m_presses.clear();
}

bool X11NativeInputTranslator::otherKeyPressed(quint32 nativeScanCode, quint64 from, quint64 to)
{
    if (!m_xinput2Opcode || !isUsable()) {
        return false;
    }
    // The key events asked about have reached the toolkit, so the server has sent us every
    // raw press before them: one round trip reads them.
    m_display->sync();
    const auto start = quint32(from);
    const auto span = quint32(to) - start;
    return std::ranges::any_of(m_presses, [&](const Press& press) {
        // Measured from the start, as the server's clock goes round.
        return press.keycode != nativeScanCode && press.time - start <= span;
    });
}

void X11NativeInputTranslator::handleEvent(const XEvent* event)
{
    const XGenericEventCookie& cookie = event->xcookie;
    if (event->type != GenericEvent || cookie.extension != *m_xinput2Opcode || cookie.evtype != XI_RawKeyPress
        || !cookie.data) {
        return;
    }
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    if (m_presses.size() >= keptPresses) {
        m_presses.remove(0, keptPresses / 2);
    }
    m_presses.append({quint32(raw->time), quint32(raw->detail)});
}
