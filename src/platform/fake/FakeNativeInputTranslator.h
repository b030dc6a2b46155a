#pragma once

#include "platform/NativeInputTranslator.h"

#include <QHash>

// Native data as tests script it: scan codes name the mac key codes they were given, the
// native modifiers are the flags word itself, and buttons are numbered as given (left 0,
// right 1 and middle 2 until told otherwise).
class FakeNativeInputTranslator final : public NativeInputTranslator
{
public:
    FakeNativeInputTranslator();

    std::optional<quint16> macKeyCode(quint32 nativeScanCode) const override;
    quint64 modifierFlags(quint32 nativeModifiers) const override;
    std::optional<int> buttonNumber(Qt::MouseButton button) const override;

    void setKey(quint32 nativeScanCode, quint16 macKeyCode) { m_keys.insert(nativeScanCode, macKeyCode); }
    void setButton(Qt::MouseButton button, int number) { m_buttons.insert(button, number); }

private:
    QHash<quint32, quint16> m_keys;
    QHash<Qt::MouseButton, int> m_buttons;
};
