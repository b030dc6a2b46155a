#pragma once

#include <QObject>
#include <QString>

// The user's current keyboard layout, as far as key names need it: which character a
// key (given by its mac virtual key code) types.
class KeyboardLayout : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The character the key types in the current layout and group with no modifier
    // held, as typed (not upper-cased); a dead key gives its spacing accent ("^", "´").
    // Empty when the key types no printable character or the code is unknown.
    virtual QString character(quint16 macKeyCode) const = 0;

signals:
    // The layout, or the group in use, changed: the same key may type something else now.
    void changed();
};
