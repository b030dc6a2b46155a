#pragma once

#include "platform/NativeInputTranslator.h"

#include <QHash>

// Native data as tests script it: scan codes name the mac key codes they were given, the
// native modifiers are the flags word itself, and buttons are numbered as given (left 0,
// right 1 and middle 2 until told otherwise). Keys taken elsewhere are what the test says.
class FakeNativeInputTranslator final : public NativeInputTranslator
{
public:
    FakeNativeInputTranslator();

    std::optional<quint16> macKeyCode(quint32 nativeScanCode) const override;
    quint64 modifierFlags(quint32 nativeModifiers) const override;
    std::optional<int> buttonNumber(Qt::MouseButton button) const override;
    void startWatchingKeys() override { ++m_watchers; }
    void stopWatchingKeys() override { --m_watchers; }
    bool otherKeyPressed(quint32, quint64, quint64) override { return m_watchers > 0 && m_otherKeyPressed; }

    void setKey(quint32 nativeScanCode, quint16 macKeyCode) { m_keys.insert(nativeScanCode, macKeyCode); }
    void setButton(Qt::MouseButton button, int number) { m_buttons.insert(button, number); }
    // Another application took a key while it was watched.
    void setOtherKeyPressed(bool pressed) { m_otherKeyPressed = pressed; }
    int keyWatchers() const { return m_watchers; }

private:
    QHash<quint32, quint16> m_keys;
    QHash<Qt::MouseButton, int> m_buttons;
    int m_watchers = 0;
    bool m_otherKeyPressed = false;
};
