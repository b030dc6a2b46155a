// A media player for the tests: owns an MPRIS name on the session bus and answers what
// the app asks of a player. Prints "ready" once it owns the name, then one line per
// command it carries out ("Pause", "Play", "Set Volume 0.2"). Ends when its standard
// input closes, so it never outlives the test that started it.
//
// Usage: tamso-fake-mpris-player <bus name> <PlaybackStatus> <Volume>
//   Volume is a number, "none" (the player has no volume) or "text" (not a number).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;

void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

class FakePlayer final : public QDBusVirtualObject
{
public:
    FakePlayer(QString status, QVariant volume)
        : m_status(std::move(status))
        , m_volume(std::move(volume))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (interface == u"org.freedesktop.DBus.Properties"_s && member == u"Get"_s && arguments.size() == 2) {
            const QString name = arguments.at(1).toString();
            QVariant value;
            if (name == u"PlaybackStatus"_s) {
                value = m_status;
            } else if (name == u"Volume"_s) {
                value = m_volume;
            }
            if (!value.isValid()) {
                return connection.send(
                    message.createErrorReply(u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"No such property"_s));
            }
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        if (interface == u"org.freedesktop.DBus.Properties"_s && member == u"Set"_s && arguments.size() == 3
            && arguments.at(1).toString() == u"Volume"_s) {
            m_volume = arguments.at(2).value<QDBusVariant>().variant();
            say(u"Set Volume "_s + QString::number(m_volume.toDouble()));
            return connection.send(message.createReply());
        }
        if (interface == playerInterface && (member == u"Pause"_s || member == u"Play"_s)) {
            m_status = member == u"Pause"_s ? u"Paused"_s : u"Playing"_s;
            say(member);
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    QString m_status;
    QVariant m_volume;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: tamso-fake-mpris-player <bus name> <PlaybackStatus> <Volume>\n");
        return 2;
    }
    QVariant volume;
    if (arguments.at(3) == u"text"_s) {
        volume = u"loud"_s;
    } else if (arguments.at(3) != u"none"_s) {
        volume = arguments.at(3).toDouble();
    }

    FakePlayer player(arguments.at(2), volume);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(u"/org/mpris/MediaPlayer2"_s, &player) || !bus.registerService(arguments.at(1))) {
        std::fprintf(stderr, "cannot own %s: %s\n", qPrintable(arguments.at(1)), qPrintable(bus.lastError().message()));
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    say(u"ready"_s);
    return app.exec();
}
