#pragma once

#include "platform/MediaPlayers.h"

#include <QDBusConnection>

#include <chrono>

class QDBusMessage;

// Media players over MPRIS on the session bus. Each call waits at most
// `callTimeout`, far below the bus's own default, so a hung player cannot hold
// back the restoring of the others for long.
class MprisMediaPlayers final : public MediaPlayers
{
public:
    static constexpr std::chrono::milliseconds defaultCallTimeout {2000};

    explicit MprisMediaPlayers(QDBusConnection connection = QDBusConnection::sessionBus(),
                               std::chrono::milliseconds callTimeout = defaultCallTimeout);

    QCoro::Task<bool> isRunning(QString busName) override;
    QCoro::Task<bool> isPlaying(QString busName) override;
    QCoro::Task<bool> pause(QString busName) override;
    QCoro::Task<bool> play(QString busName) override;
    QCoro::Task<std::optional<double>> volume(QString busName) override;
    QCoro::Task<bool> setVolume(QString busName, double volume) override;
    bool playNow(const QString& busName, QDeadlineTimer deadline) override;
    bool setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline) override;

private:
    QCoro::Task<QDBusMessage> call(QDBusMessage message);
    bool callNow(const QDBusMessage& message, QDeadlineTimer deadline);
    QCoro::Task<std::optional<QVariant>> playerProperty(QString busName, QString name);
    QCoro::Task<bool> playerCommand(QString busName, QString method);

    QDBusConnection m_connection;
    std::chrono::milliseconds m_callTimeout;
};
