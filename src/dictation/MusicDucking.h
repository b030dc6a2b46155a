#pragma once

#include "core/MusicBehavior.h"
#include "platform/SharedInstance.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>

class MediaPlayers;

// Pauses or turns down the music of the supported players while the user
// dictates, and puts back what it changed when the dictation ends. Meeting
// recordings do not duck music.
//
// Every call to the players, of every dictation's ducking and every restore,
// runs in one queue, one call at a time, so a dictation never reads the pause or
// the volume of an earlier one as the player's own state; each change is undone
// exactly once, to what the player had before we touched it.
class MusicDucking : public QObject, public SharedInstance<MusicDucking>
{
    Q_OBJECT

public:
    struct Player
    {
        QString bundleID; // the other platform's identifier; kept as data
        QString name;
        QString busName; // the player's MPRIS name on the session bus
    };

    struct LoweredPlayer
    {
        QString name;
        double volume = 0; // the player's own volume before we lowered it, exact

        friend bool operator==(const LoweredPlayer&, const LoweredPlayer&) = default;
    };

    // `behavior` reads the user's setting at the start of every dictation.
    MusicDucking(MediaPlayers& mediaPlayers, std::function<MusicBehavior()> behavior, QObject* parent = nullptr);
    ~MusicDucking() override;

    // The supported players, in the order they are asked.
    static const std::array<Player, 2>& players();
    // The volume a player at `volume` (0 to 100) is turned down to; nothing
    // when it is already too quiet to be worth lowering.
    static std::optional<int> loweredVolume(int volume);

    // Returns at once; the players are asked in the background.
    void dictationStarted();
    // Puts back what this dictation changed, also when the players have not
    // answered yet: their changes are undone as soon as they arrive.
    void dictationEnded();
    // The app is going: puts back every change not undone yet, of every
    // dictation, before returning and at most within `limit`; then touches
    // no player again.
    void restoreBeforeQuit(std::chrono::milliseconds limit = quitRestoreLimit);

    static constexpr std::chrono::milliseconds quitRestoreLimit {2000};

    bool isDictating() const { return m_dictating; }
    // What the running dictation changed, once its ducking has finished.
    const QStringList& pausedPlayers() const { return m_pausedPlayers; }
    const QList<LoweredPlayer>& loweredPlayers() const { return m_loweredPlayers; }

private:
    struct Changes
    {
        QStringList pausedPlayers;
        QList<LoweredPlayer> loweredPlayers;

        bool isEmpty() const { return pausedPlayers.isEmpty() && loweredPlayers.isEmpty(); }
    };

    struct Job
    {
        enum Kind { Duck, Restore };
        Kind kind;
        quint64 dictation = 0; // Duck: the dictation it ducks for
        MusicBehavior behavior = MusicBehavior::Keep; // Duck
        Changes changes; // Restore: what to put back
    };

    void restore();
    void enqueue(Job job);
    QCoro::Task<> runQueue();
    QCoro::Task<> duck(quint64 dictation, MusicBehavior behavior);
    QCoro::Task<> undo(Changes changes);

    MediaPlayers& m_mediaPlayers;
    std::function<MusicBehavior()> m_behavior;
    QStringList m_pausedPlayers;
    QList<LoweredPlayer> m_loweredPlayers;
    // Every change made to a player and not yet put back, whoever made it: a
    // change counts from before its command is sent until its undo is answered.
    Changes m_unrestored;
    bool m_quitting = false;
    bool m_dictating = false;
    quint64 m_dictation = 0; // counts the dictations started
    std::deque<Job> m_jobs;
    bool m_running = false;
};
