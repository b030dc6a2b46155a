#pragma once

#include <QString>

// Where the last update check started from the application stands. Equal when
// the cases are equal and, for the two with a version, the versions too.
class UpdateCheck
{
public:
    enum Kind {
        // Nothing to install: the running version is newer than the latest published one.
        NewerThanPublished,
        Available,
        // No check was started since launch.
        Idle,
        Checking,
        UpToDate,
        Failed,
    };

    UpdateCheck() = default;
    UpdateCheck(Kind kind)
        : m_kind(kind)
    {
    }
    // `latest`: the display version of the latest published update.
    static UpdateCheck newerThanPublished(QString latest);
    // `version`: the display version of the update found.
    static UpdateCheck available(QString version);

    Kind kind() const { return m_kind; }
    // The version of NewerThanPublished and Available; empty for the others.
    const QString& version() const { return m_version; }

    // The line the settings window shows for this state.
    QString settingsLine() const;

    friend bool operator==(const UpdateCheck&, const UpdateCheck&) = default;

private:
    UpdateCheck(Kind kind, QString version);

    Kind m_kind = Idle;
    QString m_version;
};
