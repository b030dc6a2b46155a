/*
 * Looks scan codes and buttons up in hashes and passes the modifiers through unchanged, only
 * widened to 64 bits.
 */
#include "platform/fake/FakeNativeInputTranslator.h"

FakeNativeInputTranslator::FakeNativeInputTranslator()
    : m_buttons {{Qt::LeftButton, 0}, {Qt::RightButton, 1}, {Qt::MiddleButton, 2}}
{
}

std::optional<quint16> FakeNativeInputTranslator::macKeyCode(quint32 nativeScanCode) const
{
    const auto found = m_keys.constFind(nativeScanCode);
    // A missing entry gives no value rather than 0, because 0 is a real number here: it is the
    // left button's.
    return found == m_keys.cend() ? std::nullopt : std::optional(*found);
}

quint64 FakeNativeInputTranslator::modifierFlags(quint32 nativeModifiers) const
{
    return nativeModifiers;
}

std::optional<int> FakeNativeInputTranslator::buttonNumber(Qt::MouseButton button) const
{
    const auto found = m_buttons.constFind(button);
    return found == m_buttons.cend() ? std::nullopt : std::optional(*found);
}
