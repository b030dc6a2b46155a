#include "platform/linux/x11/X11NativeInputTranslator.h"

#include "platform/KeyDownEvent.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/X11KeyMapping.h"

#include <X11/X.h>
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

} // namespace

X11NativeInputTranslator::X11NativeInputTranslator(X11Display* display)
    : m_display(display)
{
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
