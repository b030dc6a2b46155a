#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QStringList>

// A notification daemon on a bus of the test's choosing: it owns
// "org.freedesktop.Notifications", answers as a real one does, and records every
// notice it is sent instead of showing it.
class RecordingNotificationService final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    struct Notice
    {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QString desktopEntry;
    };

    // `capabilities`: what GetCapabilities reports ("body-markup" makes senders escape).
    explicit RecordingNotificationService(QDBusConnection connection,
                                          QStringList capabilities = {QStringLiteral("body")});
    ~RecordingNotificationService() override;

    // False when the name is taken.
    bool isRegistered() const { return m_registered; }
    const QList<Notice>& notices() const { return m_notices; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    bool m_registered = false;
    QList<Notice> m_notices;
};
