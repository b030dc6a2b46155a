/*
 * Runs dictations against fake media players and checks that music is paused or lowered meanwhile
 * and afterwards is as the user left it. A fixture joins the fake players to the ducking object
 * and fixes the behavior for its lifetime. The fake records the calls it gets and normally answers
 * at once, so tests can check right after a call without an event loop. After hold() the answers
 * wait until release(), which lets tests end, overlap or quit dictations at awkward moments.
 * Checks look both at the commands sent and at the state the players end up in.
 */
#include "TestMain.h"
#include "dictation/MusicDucking.h"
#include "platform/fake/FakeMediaPlayers.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Player = FakeMediaPlayers::Player;

// Relies on the order of MusicDucking::players(): first Music, then Spotify. The expected command
// lists use the same order.
const QString musicBus = MusicDucking::players()[0].busName;
const QString spotifyBus = MusicDucking::players()[1].busName;

// Pass std::nullopt for a player that reports no volume.
Player playing(std::optional<double> volume = 0.5)
{
    return {.running = true, .playing = true, .volume = volume};
}

Player paused()
{
    return {.running = true, .playing = false, .volume = 0.5};
}

Player closed()
{
    return {.running = false, .playing = false, .volume = std::nullopt};
}

// A dictation's player calls, with the players' names in place of their bus names.
class Dictations
{
public:
    explicit Dictations(MusicBehavior behavior)
        : m_behavior(behavior)
    {
    }

    // Answers what is still held while both members exist; once the destructor body is done,
    // m_ducking is destroyed first and then m_players.
    ~Dictations() { m_players.release(); }

    FakeMediaPlayers& players() { return m_players; }
    MusicDucking& ducking() { return m_ducking; }

    QStringList commands() const
    {
        QStringList commands = m_players.commands();
        // Edits the local copy, so the fake's own record keeps the bus names that calls() is
        // filtered by.
        for (QString& command : commands) {
            command.replace(musicBus, u"Music"_s).replace(spotifyBus, u"Spotify"_s);
        }
        return commands;
    }

private:
    // Must be set before a dictation starts, since the callback below reads it.
    MusicBehavior m_behavior;
    FakeMediaPlayers m_players;
    // Must stay declared after m_players, which it is built from. The callback captures this, so
    // the fixture has to stay at one address.
    MusicDucking m_ducking {m_players, [this] {
                                return m_behavior;
                            }};
};

} // namespace

// Found by QCOMPARE through argument-dependent lookup.
char* toString(const FakeMediaPlayers::Player& player)
{
    const QString volume = player.volume ? QString::number(*player.volume) : u"none"_s;
    // "closed" is tested first, so a player that is not running is never shown as playing or
    // paused.
    const QString state = !player.running ? u"closed"_s : player.playing ? u"playing"_s : u"paused"_s;
    // QTest::toString() allocates the text and QCOMPARE frees it, so a pointer to a local string
    // must not be returned here.
    return QTest::toString(state + u", volume "_s + volume);
}

class TestMusicDucking : public QObject
{
    Q_OBJECT

private slots:
    void behaviorRawValues();
    void keepAsksNothing();
    void pause_data();
    void pause();
    void lower_data();
    void lower();
    void endedBeforeThePlayersAnswered_data();
    void endedBeforeThePlayersAnswered();
    void quitPlayerStillGetsTheRestore_data();
    void quitPlayerStillGetsTheRestore();
    void overlappingDictationsRestoreEverything_data();
    void overlappingDictationsRestoreEverything();
    void quittingRestoresEverythingAtOnce_data();
    void quittingRestoresEverythingAtOnce();
};

void TestMusicDucking::behaviorRawValues()
{
    QStringList rawValues;
    for (MusicBehavior behavior : MusicBehavior::allCases()) {
        // The strings are collected and compared as written-out literals below, so a renamed,
        // added or reordered value fails even though its round trip still works.
        rawValues.append(behavior.rawValue());
        QCOMPARE(MusicBehavior::fromRawValue(behavior.rawValue()), behavior);
    }
    QCOMPARE(rawValues, (QStringList {u"pause"_s, u"lower"_s, u"keep"_s}));
    // Matching is case-sensitive, and unknown text gives no value instead of a default.
    QCOMPARE(MusicBehavior::fromRawValue(u"Pause"), std::nullopt);
    QCOMPARE(MusicBehavior::fromRawValue(u""), std::nullopt);
}

void TestMusicDucking::keepAsksNothing()
{
    Dictations dictations(MusicBehavior::Keep);
    dictations.players().setPlayer(musicBus, playing());
    dictations.players().setPlayer(spotifyBus, playing());

    dictations.ducking().dictationStarted();
    // The dictation is tracked even when the music is left alone.
    QVERIFY(dictations.ducking().isDictating());
    dictations.ducking().dictationEnded();

    // calls() also holds the questions, not just the commands, so merely asking whether a player
    // runs would fail here.
    QCOMPARE(dictations.players().calls(), QStringList());
}

void TestMusicDucking::pause_data()
{
    QTest::addColumn<Player>("music");
    QTest::addColumn<Player>("spotify");
    QTest::addColumn<QStringList>("whileDictating");
    QTest::addColumn<QStringList>("atTheEnd");

    // Only the player that was paused by the dictation gets "play"; otherwise the end would start
    // music the user had stopped.
    QTest::newRow("music playing, spotify paused")
        << playing() << paused() << QStringList {u"pause Music"_s} << QStringList {u"play Music"_s};
    QTest::newRow("both playing") << playing() << playing() << QStringList {u"pause Music"_s, u"pause Spotify"_s}
                                  << QStringList {u"play Music"_s, u"play Spotify"_s};
    QTest::newRow("only spotify open") << closed() << playing() << QStringList {u"pause Spotify"_s}
                                       << QStringList {u"play Spotify"_s};
    QTest::newRow("nothing playing") << paused() << paused() << QStringList() << QStringList();
    QTest::newRow("nothing open") << closed() << closed() << QStringList() << QStringList();
}

void TestMusicDucking::pause()
{
    QFETCH(Player, music);
    QFETCH(Player, spotify);
    QFETCH(QStringList, whileDictating);
    QFETCH(QStringList, atTheEnd);

    Dictations dictations(MusicBehavior::Pause);
    dictations.players().setPlayer(musicBus, music);
    dictations.players().setPlayer(spotifyBus, spotify);

    dictations.ducking().dictationStarted();
    // No waiting is needed: the players are not held, so the questions and the commands are done
    // when dictationStarted() returns.
    QCOMPARE(dictations.commands(), whileDictating);
    QVERIFY(!dictations.players().player(musicBus).playing);
    QVERIFY(!dictations.players().player(spotifyBus).playing);

    dictations.ducking().dictationEnded();
    // The list keeps growing through the dictation, so the commands of the start must come first
    // and must not be repeated.
    QCOMPARE(dictations.commands(), whileDictating + atTheEnd);
    // Compares the whole player, so a changed volume would fail here too.
    QCOMPARE(dictations.players().player(musicBus), music);
    QCOMPARE(dictations.players().player(spotifyBus), spotify);

    // A player that is not running is never addressed beyond asking whether it runs.
    for (const QString& bus : {musicBus, spotifyBus}) {
        if (!dictations.players().player(bus).running) {
            // The list covers start and end together: one question in all, and none when the
            // dictation ends.
            QCOMPARE(dictations.players().calls().filter(bus), QStringList {u"isRunning "_s + bus});
        }
    }
}

void TestMusicDucking::lower_data()
{
    // The players' own volumes, 1.0 being full.
    QTest::addColumn<std::optional<double>>("volume");
    // The expected values are a quarter of the volume in whole hundredths, but not below 0.02: 1.0
    // gives 0.25 and 0.03 gives 0.02 instead of 0.01. An empty value means that no command may be
    // sent.
    QTest::addColumn<std::optional<double>>("lowered");

    QTest::newRow("100") << std::optional(1.0) << std::optional(0.25);
    QTest::newRow("8") << std::optional(0.08) << std::optional(0.02);
    QTest::newRow("7") << std::optional(0.07) << std::optional(0.02);
    QTest::newRow("3") << std::optional(0.03) << std::optional(0.02);
    // Already at the lower limit, so there is nothing to lower and nothing to restore.
    QTest::newRow("2 is left alone") << std::optional(0.02) << std::optional<double>();
    QTest::newRow("no volume is left alone") << std::optional<double>() << std::optional<double>();
    // Comes back as the very number it was, not rounded to 0.81.
    QTest::newRow("81.23 comes back exact") << std::optional(0.8123) << std::optional(0.2);
}

void TestMusicDucking::lower()
{
    QFETCH(std::optional<double>, volume);
    QFETCH(std::optional<double>, lowered);

    Dictations dictations(MusicBehavior::Lower);
    dictations.players().setPlayer(musicBus, playing(volume));
    dictations.players().setPlayer(spotifyBus, paused());

    dictations.ducking().dictationStarted();
    // Without a lowered value the volume must be the one the player started with, which may be
    // none.
    QCOMPARE(dictations.players().player(musicBus).volume, lowered ? lowered : volume);
    QVERIFY(dictations.players().player(musicBus).playing);

    dictations.ducking().dictationEnded();
    QCOMPARE(dictations.players().player(musicBus), playing(volume));
    QCOMPARE(dictations.players().player(spotifyBus), paused());
    if (!lowered) {
        // The state alone could not tell an untouched player from one that was set and set back,
        // so the commands are checked as well.
        QCOMPARE(dictations.commands(), QStringList());
    }
}

void TestMusicDucking::endedBeforeThePlayersAnswered_data()
{
    QTest::addColumn<MusicBehavior::Value>("behavior");
    QTest::addColumn<QStringList>("commands");

    // The early end does not cancel the start: both commands are sent once the answers arrive, in
    // this order.
    QTest::newRow("pause") << MusicBehavior::Pause << QStringList {u"pause Music"_s, u"play Music"_s};
    QTest::newRow("lower") << MusicBehavior::Lower << QStringList {u"setVolume Music 0.25"_s, u"setVolume Music 1"_s};
}

void TestMusicDucking::endedBeforeThePlayersAnswered()
{
    QFETCH(MusicBehavior::Value, behavior);
    QFETCH(QStringList, commands);

    Dictations dictations(behavior);
    dictations.players().setPlayer(musicBus, playing(1.0));
    // Held before the start, so even the first question is still unanswered when the dictation
    // ends.
    dictations.players().hold();

    dictations.ducking().dictationStarted();
    dictations.ducking().dictationEnded();
    // Nothing may have changed while the answers are held.
    QCOMPARE(dictations.players().player(musicBus), playing(1.0));

    dictations.players().release();
    QCOMPARE(dictations.commands(), commands);
    QCOMPARE(dictations.players().player(musicBus), playing(1.0));
    // The notes of what was ducked must be cleared too, or a player would still count as paused or
    // lowered with no dictation running.
    QVERIFY(dictations.ducking().pausedPlayers().isEmpty());
    QVERIFY(dictations.ducking().loweredPlayers().isEmpty());
}

void TestMusicDucking::quitPlayerStillGetsTheRestore_data()
{
    QTest::addColumn<MusicBehavior::Value>("behavior");
    QTest::addColumn<QString>("restore");

    QTest::newRow("pause") << MusicBehavior::Pause << u"play Spotify"_s;
    QTest::newRow("lower") << MusicBehavior::Lower << u"setVolume Spotify 0.8"_s;
}

void TestMusicDucking::quitPlayerStillGetsTheRestore()
{
    QFETCH(MusicBehavior::Value, behavior);
    QFETCH(QString, restore);

    Dictations dictations(behavior);
    dictations.players().setPlayer(spotifyBus, playing(0.8));
    dictations.ducking().dictationStarted();
    // The player closes after it was ducked and before the end.
    dictations.players().setPlayer(spotifyBus, closed());

    dictations.ducking().dictationEnded();
    // The restore is sent although the player is closed, with the volume it had before the
    // dictation, 0.8, and not the lowered one.
    QCOMPARE(dictations.commands().constLast(), restore);
    QCOMPARE(dictations.players().player(spotifyBus), closed());
}

void TestMusicDucking::overlappingDictationsRestoreEverything_data()
{
    QTest::addColumn<MusicBehavior::Value>("behavior");
    // "start", "end", "answer" (the players answer everything asked so far and from then on
    // at once) and "ducked" (both players are ducked, from the state the user left them in).
    QTest::addColumn<QStringList>("steps");

    // The first end comes while the second dictation is already under way, so its restore must not
    // bring the music back; "ducked" checks that.
    const QStringList secondStartsBeforeTheAnswers {u"start"_s,  u"end"_s,    u"start"_s,
                                                    u"answer"_s, u"ducked"_s, u"end"_s};
    const QStringList bothEndBeforeTheAnswers {u"start"_s, u"end"_s, u"start"_s, u"end"_s, u"answer"_s};
    // Starts are not counted: one end restores everything after two starts. The second start finds
    // the players already ducked and must not take that for the user's state, or Music would come
    // back at 0.25 instead of 1.0.
    const QStringList neverEnded {u"answer"_s, u"start"_s, u"ducked"_s, u"start"_s, u"ducked"_s, u"end"_s};
    for (MusicBehavior behavior : MusicBehavior::allCases()) {
        // Keep does not duck, so the "ducked" steps could not hold for it.
        if (behavior == MusicBehavior::Keep) {
            continue;
        }
        const QByteArray name = behavior.rawValue().toUtf8();
        QTest::newRow(name + ", second starts before the answers") << behavior.value() << secondStartsBeforeTheAnswers;
        QTest::newRow(name + ", both end before the answers") << behavior.value() << bothEndBeforeTheAnswers;
        QTest::newRow(name + ", first never ended") << behavior.value() << neverEnded;
    }
}

void TestMusicDucking::overlappingDictationsRestoreEverything()
{
    QFETCH(MusicBehavior::Value, behavior);
    QFETCH(QStringList, steps);

    Dictations dictations(behavior);
    const Player music = playing(1.0);
    const Player spotify = playing(0.6);
    dictations.players().setPlayer(musicBus, music);
    dictations.players().setPlayer(spotifyBus, spotify);
    dictations.players().hold();

    const bool pausing = behavior == MusicBehavior::Pause;
    // A paused player keeps its volume; a lowered one keeps playing at a quarter, 0.6 becoming
    // 0.15.
    const Player duckedMusic = pausing ? Player {true, false, 1.0} : playing(0.25);
    const Player duckedSpotify = pausing ? Player {true, false, 0.6} : playing(0.15);
    for (const QString& step : std::as_const(steps)) {
        if (step == u"start"_s) {
            dictations.ducking().dictationStarted();
        } else if (step == u"end"_s) {
            dictations.ducking().dictationEnded();
        } else if (step == u"answer"_s) {
            dictations.players().release();
        } else {
            // Any step name other than the three above lands here and is checked as "ducked".
            QCOMPARE(dictations.players().player(musicBus), duckedMusic);
            QCOMPARE(dictations.players().player(spotifyBus), duckedSpotify);
        }
    }

    // Holds only for sequences in which the last start is followed by an end and the answers have
    // been released.
    QCOMPARE(dictations.players().player(musicBus), music);
    QCOMPARE(dictations.players().player(spotifyBus), spotify);
}

void TestMusicDucking::quittingRestoresEverythingAtOnce_data()
{
    QTest::addColumn<MusicBehavior::Value>("behavior");
    // "ducked": the dictation runs, the players answered; "asked": they were
    // asked whether they play and have not answered; "commanded": the command
    // was sent and not answered; "restoring": the dictation ended and its
    // restore waits for the players' answers.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("commandsAtQuit");

    QTest::newRow("pause, ducked") << MusicBehavior::Pause << u"ducked"_s << QStringList {u"play Spotify"_s};
    // No answer has come, so nothing was changed and nothing needs undoing.
    QTest::newRow("pause, asked") << MusicBehavior::Pause << u"asked"_s << QStringList();
    // The pause may still take effect although its answer is missing, so "play" has to be sent all
    // the same.
    QTest::newRow("pause, commanded") << MusicBehavior::Pause << u"commanded"_s << QStringList {u"play Spotify"_s};
    QTest::newRow("pause, restoring") << MusicBehavior::Pause << u"restoring"_s << QStringList {u"play Spotify"_s};
    QTest::newRow("lower, ducked") << MusicBehavior::Lower << u"ducked"_s << QStringList {u"setVolume Spotify 80"_s};
    QTest::newRow("lower, commanded") << MusicBehavior::Lower << u"commanded"_s
                                      << QStringList {u"setVolume Spotify 80"_s};
    QTest::newRow("keep") << MusicBehavior::Keep << u"ducked"_s << QStringList();
}

// The app quits while a dictation has the music down: before restoreBeforeQuit()
// returns, with no event loop to run anything later, the players are as the
// user left them, and nothing touches them afterwards.
void TestMusicDucking::quittingRestoresEverythingAtOnce()
{
    QFETCH(MusicBehavior::Value, behavior);
    QFETCH(QString, when);
    QFETCH(QStringList, commandsAtQuit);

    Dictations dictations(behavior);
    const Player spotify = playing(80);
    dictations.players().setPlayer(spotifyBus, spotify);
    if (when == u"asked"_s || when == u"commanded"_s) {
        // These two cases need the questions of the start itself held back; "restoring" holds only
        // later, when the ducking is complete.
        dictations.players().hold();
    }
    dictations.ducking().dictationStarted();
    if (when == u"commanded"_s) {
        // Answer "running" and "playing" (and the volume), and hold the command.
        while (dictations.players().commands().isEmpty()) {
            // Each answer can lead to the next question, so this repeats until the first command
            // is out. A row with "commanded" therefore needs a behavior that sends one; with Keep
            // the loop would not end.
            dictations.players().answerWaiting();
        }
        // Only the command itself may still be open, so the quit meets exactly that state.
        QCOMPARE(dictations.players().waitingCount(), 1);
    }
    if (when == u"restoring"_s) {
        dictations.players().hold();
        dictations.ducking().dictationEnded();
    }
    // Taken just before the quit, so that the comparison below sees only the commands
    // restoreBeforeQuit() sends.
    const qsizetype before = dictations.commands().size();

    dictations.ducking().restoreBeforeQuit();
    QCOMPARE(dictations.commands().sliced(before), commandsAtQuit);
    // Checked before release(): in the held cases the restore has to work without any further
    // answer.
    QCOMPARE(dictations.players().player(spotifyBus).playing, true);
    QCOMPARE(dictations.players().player(spotifyBus).volume, spotify.volume);

    // Answers that arrive late, and a dictation begun on the way out, change nothing.
    const qsizetype atQuit = dictations.commands().size();
    dictations.players().release();
    dictations.ducking().dictationStarted();
    dictations.ducking().dictationEnded();
    // Commands are only added to the list, so an equal count means that nothing was sent after the
    // quit.
    QCOMPARE(dictations.commands().size(), atQuit);
    // Also catches a held command that takes effect late, such as a pause landing after the
    // "play".
    QCOMPARE(dictations.players().player(spotifyBus), spotify);
}

TAMSO_TEST_GUILESS_MAIN(TestMusicDucking)

#include "TestMusicDucking.moc"
