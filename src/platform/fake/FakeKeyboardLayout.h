#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

// A keyboard layout that tests script: a key types what it was given, or nothing.
class FakeKeyboardLayout final : public KeyboardLayout
{
    Q_OBJECT

public:
    using KeyboardLayout::KeyboardLayout;

    QString character(quint16 macKeyCode) const override;

    // Replaces the whole layout, like switching to another one, and announces it.
    void setCharacters(const QHash<quint16, QString>& characters);
    // Changes one key and announces it.
    void setCharacter(quint16 macKeyCode, const QString& character);

private:
    QHash<quint16, QString> m_characters;
};
