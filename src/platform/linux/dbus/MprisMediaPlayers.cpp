/*
 * Turns MPRIS requests into D-Bus messages and reduces each answer to a bool or an optional, so a
 * player's error and a time-out look alike to the caller. The coroutine methods send through
 * call(), which suspends until the reply arrives, while playNow() and setVolumeNow() go through
 * callNow(), which blocks the thread. Both routes share the message builders and the same test for
 * success.
 */
#include "platform/linux/dbus/MprisMediaPlayers.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <qcoro/qcorodbus.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString busService = u"org.freedesktop.DBus"_s;
const QString busPath = u"/org/freedesktop/DBus"_s;
const QString busInterface = u"org.freedesktop.DBus"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;
// The path and interface are the same for each player; only the bus name tells players apart.
const QString playerPath = u"/org/mpris/MediaPlayer2"_s;
const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;

bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Commands go only to a running player: a call must never start one through bus activation.
QDBusMessage playerCommandMessage(const QString& busName, const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, playerPath, playerInterface, method);
    message.setAutoStartService(false);
    return message;
}

// Set takes its value as a D-Bus variant, so the double is wrapped in QDBusVariant; a bare double
// would give the message another signature.
QDBusMessage setVolumeMessage(const QString& busName, double volume)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, playerPath, propertiesInterface, u"Set"_s);
    message << playerInterface << u"Volume"_s << QVariant::fromValue(QDBusVariant(volume));
    message.setAutoStartService(false);
    return message;
}

// A property's value arrives wrapped in a variant; QtDBus unwraps it only sometimes.
QVariant unwrapped(QVariant value)
{
    // A loop, since a variant may itself hold a variant.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<double> number(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

MprisMediaPlayers::MprisMediaPlayers(QDBusConnection connection, std::chrono::milliseconds callTimeout)
    : m_connection(std::move(connection))
    , m_callTimeout(callTimeout)
{
}

// Takes the message by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<QDBusMessage> MprisMediaPlayers::call(QDBusMessage message)
{
    QDBusPendingCall pending = m_connection.asyncCall(message, int(m_callTimeout.count()));
    co_return co_await pending;
}

// Asks the bus itself, not the player, so a hung player still counts as running. A failed call
// reads as not running.
QCoro::Task<bool> MprisMediaPlayers::isRunning(QString busName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, busInterface, u"NameHasOwner"_s);
    message << busName;
    const QDBusMessage reply = co_await call(message);
    co_return isReply(reply) && !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
}

QCoro::Task<std::optional<QVariant>> MprisMediaPlayers::playerProperty(QString busName, QString name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, playerPath, propertiesInterface, u"Get"_s);
    message << playerInterface << name;
    // Only a running player is asked: a call must never start one through bus activation.
    message.setAutoStartService(false);
    const QDBusMessage reply = co_await call(message);
    if (!isReply(reply) || reply.arguments().isEmpty()) {
        co_return std::nullopt;
    }
    co_return unwrapped(reply.arguments().constFirst());
}

// True means the player answered without an error, not that its playback state has changed.
QCoro::Task<bool> MprisMediaPlayers::playerCommand(QString busName, QString method)
{
    co_return isReply(co_await call(playerCommandMessage(busName, method)));
}

bool MprisMediaPlayers::callNow(const QDBusMessage& message, QDeadlineTimer deadline)
{
    // remainingTime() is -1 for a deadline that never expires, which the next test would take for
    // expired; such a deadline gets the full call time-out instead.
    const qint64 remaining = deadline.isForever() ? m_callTimeout.count() : deadline.remainingTime();
    if (remaining <= 0) {
        return false;
    }
    // The shorter limit wins: with a time-out of 2000 ms, 500 ms left gives 500 and 5000 ms left
    // gives 2000.
    const int timeout = int(std::min<qint64>(remaining, m_callTimeout.count()));
    return isReply(m_connection.call(message, QDBus::Block, timeout));
}

QCoro::Task<bool> MprisMediaPlayers::isPlaying(QString busName)
{
    const std::optional<QVariant> status = co_await playerProperty(busName, u"PlaybackStatus"_s);
    // A missing status, or one that is not a string, counts as not playing.
    co_return status && status->metaType() == QMetaType::fromType<QString>() && status->toString() == u"Playing"_s;
}

QCoro::Task<bool> MprisMediaPlayers::pause(QString busName)
{
    // Hands on the task of playerCommand() without being a coroutine itself.
    return playerCommand(std::move(busName), u"Pause"_s);
}

QCoro::Task<bool> MprisMediaPlayers::play(QString busName)
{
    return playerCommand(std::move(busName), u"Play"_s);
}

QCoro::Task<std::optional<double>> MprisMediaPlayers::volume(QString busName)
{
    const std::optional<QVariant> value = co_await playerProperty(busName, u"Volume"_s);
    // NaN needs the isfinite() test below, because comparing it with the limit is false. The limit
    // is on the magnitude, so a small negative level is passed on.
    const std::optional<double> level = value ? number(*value) : std::nullopt;
    // MPRIS volumes are linear, 1.0 being the player's full volume; a level far outside
    // any player's range is not a volume we could put back.
    if (!level || !std::isfinite(*level) || std::abs(*level) > 1.0e6) {
        co_return std::nullopt;
    }
    co_return *level;
}

QCoro::Task<bool> MprisMediaPlayers::setVolume(QString busName, double volume)
{
    co_return isReply(co_await call(setVolumeMessage(busName, volume)));
}

bool MprisMediaPlayers::playNow(const QString& busName, QDeadlineTimer deadline)
{
    return callNow(playerCommandMessage(busName, u"Play"_s), deadline);
}

bool MprisMediaPlayers::setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline)
{
    return callNow(setVolumeMessage(busName, volume), deadline);
}
