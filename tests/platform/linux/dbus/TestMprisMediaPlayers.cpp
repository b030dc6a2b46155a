// The MPRIS backend against a stand-in player process on the private session bus.
#include "TestMain.h"
#include "dictation/MusicDucking.h"
#include "platform/linux/dbus/MprisMediaPlayers.h"

#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 5000;
const QString spotifyBus = u"org.mpris.MediaPlayer2.spotify"_s;
const QString gnomeMusicBus = u"org.mpris.MediaPlayer2.GnomeMusic"_s;

// The stand-in player, owning a bus name until it is stopped.
class PlayerProcess
{
public:
    PlayerProcess(const QString& busName, const QString& status, const QString& volume)
    {
        m_process.start(QStringLiteral(TAMSO_FAKE_MPRIS_PLAYER), {busName, status, volume});
    }

    ~PlayerProcess() { stop(); }

    bool waitUntilReady()
    {
        while (!m_output.contains("ready\n")) {
            if (!m_process.waitForReadyRead(timeout)) {
                return false;
            }
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    // What it had printed by `deadline`, without the event loop.
    QStringList linesPrintedBy(QDeadlineTimer deadline)
    {
        while (m_process.waitForReadyRead(int(deadline.remainingTime()))) { }
        return lines();
    }

    // What it carried out since it became ready.
    QStringList lines()
    {
        m_output += m_process.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(m_output).split(u'\n', Qt::SkipEmptyParts);
        lines.removeAll(u"ready"_s);
        return lines;
    }

    // A player that hangs: it takes no more calls until resumed.
    void suspend() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        resume();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(timeout)) {
            m_process.kill();
            m_process.waitForFinished(timeout);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Passes every call on, noting which player it was for.
class RecordingPlayers final : public MediaPlayers
{
public:
    explicit RecordingPlayers(MediaPlayers& players)
        : m_players(players)
    {
    }

    QStringList callsTo(const QString& busName) const { return m_calls.value(busName); }
    // Calls still waiting for their answer.
    int unanswered() const { return m_unanswered; }

    QCoro::Task<bool> isRunning(QString busName) override
    {
        note(busName, u"isRunning"_s);
        const auto answer = co_await m_players.isRunning(busName);
        --m_unanswered;
        co_return answer;
    }
    QCoro::Task<bool> isPlaying(QString busName) override
    {
        note(busName, u"isPlaying"_s);
        const auto answer = co_await m_players.isPlaying(busName);
        --m_unanswered;
        co_return answer;
    }
    QCoro::Task<bool> pause(QString busName) override
    {
        note(busName, u"pause"_s);
        const auto answer = co_await m_players.pause(busName);
        --m_unanswered;
        co_return answer;
    }
    QCoro::Task<bool> play(QString busName) override
    {
        note(busName, u"play"_s);
        const auto answer = co_await m_players.play(busName);
        --m_unanswered;
        co_return answer;
    }
    QCoro::Task<std::optional<double>> volume(QString busName) override
    {
        note(busName, u"volume"_s);
        const auto answer = co_await m_players.volume(busName);
        --m_unanswered;
        co_return answer;
    }
    QCoro::Task<bool> setVolume(QString busName, double volume) override
    {
        note(busName, u"setVolume"_s);
        const auto answer = co_await m_players.setVolume(busName, volume);
        --m_unanswered;
        co_return answer;
    }
    bool playNow(const QString& busName, QDeadlineTimer deadline) override
    {
        m_calls[busName].append(u"playNow"_s);
        return m_players.playNow(busName, deadline);
    }
    bool setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline) override
    {
        m_calls[busName].append(u"setVolumeNow"_s);
        return m_players.setVolumeNow(busName, volume, deadline);
    }

private:
    void note(const QString& busName, const QString& call)
    {
        m_calls[busName].append(call);
        ++m_unanswered;
    }

    MediaPlayers& m_players;
    QHash<QString, QStringList> m_calls;
    int m_unanswered = 0;
};

} // namespace

class TestMprisMediaPlayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runningMeansTheNameHasAnOwner();
    void readsTheState_data();
    void readsTheState();
    void commandsReachThePlayer();
    void ducking_data();
    void ducking();
    void quitRestoresBeforeReturning_data();
    void quitRestoresBeforeReturning();
};

void TestMprisMediaPlayers::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        QFAIL("no session bus: run this test inside scripts/test-env");
    }
}

void TestMprisMediaPlayers::runningMeansTheNameHasAnOwner()
{
    MprisMediaPlayers players;
    QVERIFY(!QCoro::waitFor(players.isRunning(spotifyBus)));

    PlayerProcess spotify(spotifyBus, u"Paused"_s, u"1"_s);
    QVERIFY(spotify.waitUntilReady());
    QVERIFY(QCoro::waitFor(players.isRunning(spotifyBus)));
    QVERIFY(!QCoro::waitFor(players.isRunning(gnomeMusicBus)));

    // The bus frees the name once it has seen the player's connection close, which
    // may come after the process is gone.
    QDBusServiceWatcher watcher(spotifyBus, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy freed(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    spotify.stop();
    QTRY_COMPARE_WITH_TIMEOUT(freed.size(), 1, timeout);
    QVERIFY(!QCoro::waitFor(players.isRunning(spotifyBus)));
}

void TestMprisMediaPlayers::readsTheState_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<std::optional<double>>("level");

    QTest::newRow("playing") << u"Playing"_s << u"0.8"_s << true << std::optional(0.8);
    QTest::newRow("paused") << u"Paused"_s << u"0.8"_s << false << std::optional(0.8);
    QTest::newRow("stopped, full volume") << u"Stopped"_s << u"1"_s << false << std::optional(1.0);
    QTest::newRow("other spelling") << u"playing"_s << u"0"_s << false << std::optional(0.0);
    QTest::newRow("exact, not rounded") << u"Playing"_s << u"0.8123"_s << true << std::optional(0.8123);
    QTest::newRow("no volume") << u"Playing"_s << u"none"_s << true << std::optional<double>();
    QTest::newRow("volume not a number") << u"Playing"_s << u"text"_s << true << std::optional<double>();
}

void TestMprisMediaPlayers::readsTheState()
{
    QFETCH(QString, status);
    QFETCH(QString, volume);
    QFETCH(bool, playing);
    QFETCH(std::optional<double>, level);

    PlayerProcess spotify(spotifyBus, status, volume);
    QVERIFY(spotify.waitUntilReady());
    MprisMediaPlayers players;

    QCOMPARE(QCoro::waitFor(players.isPlaying(spotifyBus)), playing);
    QCOMPARE(QCoro::waitFor(players.volume(spotifyBus)), level);
    QCOMPARE(spotify.lines(), QStringList());
}

void TestMprisMediaPlayers::commandsReachThePlayer()
{
    PlayerProcess spotify(spotifyBus, u"Playing"_s, u"0.8"_s);
    QVERIFY(spotify.waitUntilReady());
    MprisMediaPlayers players;

    QVERIFY(QCoro::waitFor(players.pause(spotifyBus)));
    QVERIFY(!QCoro::waitFor(players.isPlaying(spotifyBus)));
    QVERIFY(QCoro::waitFor(players.play(spotifyBus)));
    QVERIFY(QCoro::waitFor(players.setVolume(spotifyBus, 0.2)));
    QCOMPARE(QCoro::waitFor(players.volume(spotifyBus)), std::optional(0.2));
    QTRY_COMPARE_WITH_TIMEOUT(spotify.lines(), (QStringList {u"Pause"_s, u"Play"_s, u"Set Volume 0.2"_s}), timeout);

    // A player that quit cannot be brought back: the call fails, and at once.
    spotify.stop();
    QVERIFY(!QCoro::waitFor(players.play(spotifyBus)));
    QVERIFY(!QCoro::waitFor(players.isPlaying(spotifyBus)));
    QCOMPARE(QCoro::waitFor(players.volume(spotifyBus)), std::nullopt);
}

void TestMprisMediaPlayers::ducking_data()
{
    QTest::addColumn<MusicBehavior::Value>("behavior");
    QTest::addColumn<double>("volume");
    QTest::addColumn<QStringList>("whileDictating");
    QTest::addColumn<QStringList>("atTheEnd");

    QTest::newRow("pause") << MusicBehavior::Pause << 0.8 << QStringList {u"Pause"_s} << QStringList {u"Play"_s};
    QTest::newRow("lower") << MusicBehavior::Lower << 0.8 << QStringList {u"Set Volume 0.2"_s}
                           << QStringList {u"Set Volume 0.8"_s};
    QTest::newRow("lower, a volume between whole percents")
        << MusicBehavior::Lower << 0.8123 << QStringList {u"Set Volume 0.2"_s} << QStringList {u"Set Volume 0.8123"_s};
}

void TestMprisMediaPlayers::ducking()
{
    QFETCH(MusicBehavior::Value, behavior);
    QFETCH(double, volume);
    QFETCH(QStringList, whileDictating);
    QFETCH(QStringList, atTheEnd);

    PlayerProcess spotify(spotifyBus, u"Playing"_s, QString::number(volume, 'g', 17));
    QVERIFY(spotify.waitUntilReady());
    MprisMediaPlayers bus;
    RecordingPlayers players(bus);
    MusicDucking ducking(players, [behavior] { return MusicBehavior(behavior); });

    ducking.dictationStarted();
    QTRY_COMPARE_WITH_TIMEOUT(spotify.lines(), whileDictating, timeout);
    ducking.dictationEnded();
    QTRY_COMPARE_WITH_TIMEOUT(spotify.lines(), whileDictating + atTheEnd, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(players.unanswered(), 0, timeout);
    // The player has its own number back, to the last bit.
    QCOMPARE(QCoro::waitFor(bus.volume(spotifyBus)), std::optional(volume));

    // GNOME Music is not running here: it is asked about, never called.
    QCOMPARE(players.callsTo(gnomeMusicBus), QStringList {u"isRunning"_s});
}

void TestMprisMediaPlayers::quitRestoresBeforeReturning_data()
{
    QTest::addColumn<bool>("hangs");

    QTest::newRow("the player answers") << false;
    QTest::newRow("the player hangs") << true;
}

// The app quits while a dictation has paused the music: the player is told to
// play before restoreBeforeQuit() returns, with no event loop after it, and a
// player that does not answer holds the quit back no longer than the limit.
void TestMprisMediaPlayers::quitRestoresBeforeReturning()
{
    QFETCH(bool, hangs);
    PlayerProcess spotify(spotifyBus, u"Playing"_s, u"0.8"_s);
    QVERIFY(spotify.waitUntilReady());
    // The bus would let a call wait far longer than this test may run: only the
    // quit's limit can end the wait on a player that hangs.
    MprisMediaPlayers players(QDBusConnection::sessionBus(), std::chrono::hours(1));
    MusicDucking ducking(players, [] { return MusicBehavior(MusicBehavior::Pause); });
    ducking.dictationStarted();
    QTRY_COMPARE_WITH_TIMEOUT(ducking.pausedPlayers(), QStringList {u"Spotify"_s}, timeout);
    // It printed the line before it answered; the line may still be in the pipe.
    QCOMPARE(spotify.linesPrintedBy(QDeadlineTimer(0)), QStringList {u"Pause"_s});
    if (hangs) {
        spotify.suspend();
    }

    ducking.restoreBeforeQuit(std::chrono::milliseconds(500));

    if (hangs) {
        // It returned while the player still held the call unanswered; the call
        // was made, and is carried out once the player runs again.
        QCOMPARE(spotify.linesPrintedBy(QDeadlineTimer(0)), QStringList {u"Pause"_s});
        spotify.resume();
        const QStringList carriedOut {u"Pause"_s, u"Play"_s};
        QTRY_VERIFY2_WITH_TIMEOUT(spotify.lines() == carriedOut, qPrintable(spotify.lines().join(u", "_s)), timeout);
    } else {
        // The player carried it out, and said so, before it answered.
        QCOMPARE(spotify.linesPrintedBy(QDeadlineTimer(0)), (QStringList {u"Pause"_s, u"Play"_s}));
    }
}

TAMSO_TEST_GUILESS_MAIN(TestMprisMediaPlayers)

#include "TestMprisMediaPlayers.moc"
