#pragma once

#include "platform/MediaPlayers.h"

#include <QHash>
#include <QStringList>

#include <coroutine>
#include <vector>

// Players kept in memory. Commands change the player they reach, as a real one
// would; a player that is not running refuses them. Every call is logged as it
// is asked ("isRunning <bus>", "setVolume <bus> 0.25", ...). While held, calls
// wait for release(), so a test decides when the players answer; a command
// reaches its player when it is sent, in the order sent, as on the bus.
class FakeMediaPlayers final : public MediaPlayers
{
public:
    struct Player
    {
        bool running = true;
        bool playing = false;
        // Nothing: the player gives no number for its volume.
        std::optional<double> volume;

        friend bool operator==(const Player&, const Player&) = default;
    };

    FakeMediaPlayers() = default;
    ~FakeMediaPlayers() override;
    FakeMediaPlayers(const FakeMediaPlayers&) = delete;
    FakeMediaPlayers& operator=(const FakeMediaPlayers&) = delete;

    // A bus name that was never given a player is not running.
    void setPlayer(const QString& busName, Player player);
    Player player(const QString& busName) const;

    const QStringList& calls() const { return m_calls; }
    // The calls that change a player (pause, play, setVolume), in order.
    QStringList commands() const;
    void clearCalls() { m_calls.clear(); }

    void hold() { m_held = true; }
    // Answers every waiting call and stops holding; the callers go on at once.
    void release();
    // Answers the calls waiting now and goes on holding the ones they lead to.
    void answerWaiting();
    int waitingCount() const { return int(m_waiting.size()); }

    QCoro::Task<bool> isRunning(QString busName) override;
    QCoro::Task<bool> isPlaying(QString busName) override;
    QCoro::Task<bool> pause(QString busName) override;
    QCoro::Task<bool> play(QString busName) override;
    QCoro::Task<std::optional<double>> volume(QString busName) override;
    QCoro::Task<bool> setVolume(QString busName, double volume) override;
    // Never held: they answer at once, as a player that is there does.
    bool playNow(const QString& busName, QDeadlineTimer deadline) override;
    bool setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline) override;

private:
    bool applyPlay(const QString& busName);
    bool applyVolume(const QString& busName, double volume);

    struct Answer
    {
        FakeMediaPlayers* players;
        bool await_ready() const noexcept { return !players->m_held; }
        void await_suspend(std::coroutine_handle<> caller) { players->m_waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    Answer answer() { return Answer {this}; }

    QHash<QString, Player> m_players;
    QStringList m_calls;
    bool m_held = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};
