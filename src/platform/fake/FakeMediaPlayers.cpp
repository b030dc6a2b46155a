/*
 * Plays a set of media players from a hash and logs each call made to them. The awaited calls log
 * first, then wait in answer() while calls are held. Commands change the player before that wait,
 * whereas queries read it afterwards. The two calls ending in Now share the same apply helpers but
 * skip the wait.
 */
#include "platform/fake/FakeMediaPlayers.h"

#include <QtGlobal>

#include <utility>

using namespace Qt::StringLiterals;

FakeMediaPlayers::~FakeMediaPlayers()
{
    // A caller still waiting would never be resumed: its frame would leak.
    Q_ASSERT_X(m_waiting.empty(), "FakeMediaPlayers", "destroyed while calls are still held");
}

void FakeMediaPlayers::setPlayer(const QString& busName, Player player)
{
    m_players.insert(busName, player);
}

FakeMediaPlayers::Player FakeMediaPlayers::player(const QString& busName) const
{
    // Spelled out because a default Player is running, which an unknown bus name must not be.
    return m_players.value(busName, Player {.running = false, .playing = false, .volume = std::nullopt});
}

QStringList FakeMediaPlayers::commands() const
{
    QStringList commands;
    for (const QString& call : m_calls) {
        if (call.startsWith(u"pause "_s) || call.startsWith(u"play "_s) || call.startsWith(u"setVolume "_s)) {
            commands.append(call);
        }
    }
    return commands;
}

void FakeMediaPlayers::release()
{
    m_held = false;
    // Resumed callers may ask again; those answers are not held any more.
    for (std::coroutine_handle<> caller : std::exchange(m_waiting, {})) {
        caller.resume();
    }
}

void FakeMediaPlayers::answerWaiting()
{
    // The list is swapped out first, since a resumed caller may ask again and add itself to
    // m_waiting. As m_held stays set, that new call waits for the next round.
    for (std::coroutine_handle<> caller : std::exchange(m_waiting, {})) {
        caller.resume();
    }
}

QCoro::Task<bool> FakeMediaPlayers::isRunning(QString busName)
{
    m_calls.append(u"isRunning "_s + busName);
    co_await answer();
    // Read after the wait, so a change the test makes while the call is held shows in the answer.
    co_return player(busName).running;
}

QCoro::Task<bool> FakeMediaPlayers::isPlaying(QString busName)
{
    m_calls.append(u"isPlaying "_s + busName);
    co_await answer();
    const Player current = player(busName);
    co_return current.running&& current.playing;
}

QCoro::Task<bool> FakeMediaPlayers::pause(QString busName)
{
    m_calls.append(u"pause "_s + busName);
    // Decided when the command is sent: a player that stops running during the wait does not
    // change the result.
    const bool accepted = player(busName).running;
    if (accepted) {
        m_players[busName].playing = false;
    }
    co_await answer();
    co_return accepted;
}

QCoro::Task<bool> FakeMediaPlayers::play(QString busName)
{
    m_calls.append(u"play "_s + busName);
    const bool accepted = applyPlay(busName);
    co_await answer();
    co_return accepted;
}

bool FakeMediaPlayers::playNow(const QString& busName, QDeadlineTimer)
{
    // Logged exactly like play(), so the log does not tell the two apart.
    m_calls.append(u"play "_s + busName);
    return applyPlay(busName);
}

bool FakeMediaPlayers::applyPlay(const QString& busName)
{
    // This check must come before the operator[] below, which would add an unknown bus name as a
    // running player.
    if (!player(busName).running) {
        return false;
    }
    m_players[busName].playing = true;
    return true;
}

QCoro::Task<std::optional<double>> FakeMediaPlayers::volume(QString busName)
{
    m_calls.append(u"volume "_s + busName);
    co_await answer();
    const Player current = player(busName);
    // Nothing means either that the player is not running or that it gives no volume.
    co_return current.running ? current.volume : std::nullopt;
}

QCoro::Task<bool> FakeMediaPlayers::setVolume(QString busName, double volume)
{
    // QString::number() keeps six significant digits, so 0.25 is logged as "0.25" but 0.1234567 as
    // "0.123457".
    m_calls.append(u"setVolume "_s + busName + u' ' + QString::number(volume));
    const bool accepted = applyVolume(busName, volume);
    co_await answer();
    co_return accepted;
}

bool FakeMediaPlayers::setVolumeNow(const QString& busName, double volume, QDeadlineTimer)
{
    m_calls.append(u"setVolume "_s + busName + u' ' + QString::number(volume));
    return applyVolume(busName, volume);
}

bool FakeMediaPlayers::applyVolume(const QString& busName, double volume)
{
    if (!player(busName).running) {
        return false;
    }
    m_players[busName].volume = volume;
    return true;
}
