#pragma once

#include <QString>

// Where a dictation stands. Equal when the cases are equal and, for Failed, the
// messages too.
class DictationStatus
{
public:
    enum Kind {
        Idle,
        Preparing,
        Listening,
        Finishing,
        Failed,
    };

    DictationStatus() = default;
    DictationStatus(Kind kind)
        : m_kind(kind)
    {
    }
    // `message` is the short failure text the recording panel shows.
    static DictationStatus failed(QString message);

    Kind kind() const { return m_kind; }
    // Empty unless the status is Failed.
    const QString& message() const { return m_message; }

    // Preparing, listening or finishing: a toggle stops such a dictation.
    bool isActive() const;

    friend bool operator==(const DictationStatus&, const DictationStatus&) = default;

private:
    Kind m_kind = Idle;
    QString m_message;
};
