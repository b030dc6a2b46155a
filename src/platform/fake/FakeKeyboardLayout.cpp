/*
 * Looks keys up in a hash, where an unknown key gives an empty string; changed() follows the
 * update, so listeners read the new layout.
 */
#include "platform/fake/FakeKeyboardLayout.h"

QString FakeKeyboardLayout::character(quint16 macKeyCode) const
{
    return m_characters.value(macKeyCode);
}

void FakeKeyboardLayout::setCharacters(const QHash<quint16, QString>& characters)
{
    m_characters = characters;
    emit changed();
}

void FakeKeyboardLayout::setCharacter(quint16 macKeyCode, const QString& character)
{
    m_characters.insert(macKeyCode, character);
    emit changed();
}
