#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The base of every error an operation of ours throws. `description()` is the
// text the user sees; nothing else about an error ever reaches the interface.
class TamsoError : public std::exception
{
public:
    explicit TamsoError(QString description);

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override;

private:
    QString m_description;
    QByteArray m_utf8;
};
